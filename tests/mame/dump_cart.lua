-- dump_cart.lua: a MAME autoboot script that writes the cartridge memory out.
--
-- Finds the cartridge ROM region of the gx4000 / cpc464p / cpc6128p drivers
-- (MAME 0.251 names it ":cartslot:cart:rom"), writes its bytes to the file
-- named by the environment variable CART_DUMP (default "cart_dump.bin"),
-- prints one line per memory region and a CARTDUMP line on stdout, then ends
-- the process.
--
-- Usage:
--   CART_DUMP=out.bin timeout 60 /usr/games/mame gx4000 -cart test.cpr \
--     -video none -sound none -nothrottle -skip_gameinfo \
--     -seconds_to_run 5 -autoboot_delay 0 -autoboot_script dump_cart.lua
--
-- Exit status: 0 = dump written; 90 = no cart region found; 91 = write failed.
-- If MAME refuses the image the script never runs and MAME's own status
-- (4 = image/device error in 0.251) is returned instead.
--
-- Why os.exit and not manager.machine:exit(): Debian 12's mame 0.251 is
-- linked against the system liblua5.3 and, with ANY autoboot script, about
-- half of all runs die with SIGSEGV (lua_rotate) while MAME tears the Lua
-- engine down at exit, after the emulation has finished.  A hard os.exit
-- right after the dump avoids that teardown, so the exit status is reliable.
-- (C exit() still flushes stdio; MAME's error.log from -log is complete.)

local out_path = os.getenv("CART_DUMP") or "cart_dump.bin"

local function finish(code)
    io.stdout:flush()
    os.exit(code)
end

local found, found_tag = nil, nil
for tag, region in pairs(manager.machine.memory.regions) do
    print(string.format("REGION %s size=%d", tag, region.size))
    -- the generic cart slot allocates "<card tag>:rom", e.g. ":cartslot:cart:rom"
    if tag:match("^:cartslot.*:rom$") then
        found, found_tag = region, tag
    end
end

if not found then
    print("CARTDUMP: no cartslot rom region found")
    finish(90)
end

local n = found.size
local parts, piece = {}, {}
for i = 0, n - 1 do
    piece[#piece + 1] = string.char(found:read_u8(i))
    if #piece == 4096 then
        parts[#parts + 1] = table.concat(piece)
        piece = {}
    end
end
parts[#parts + 1] = table.concat(piece)

local f = io.open(out_path, "wb")
if not f then
    print("CARTDUMP: cannot open " .. out_path)
    finish(91)
end
f:write(table.concat(parts))
f:close()
print(string.format("CARTDUMP: region %s, wrote %d bytes to %s", found_tag, n, out_path))
finish(0)
