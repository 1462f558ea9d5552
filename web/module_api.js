// Banksmith's JavaScript interface, over the core's functions that
// web/core_bridge.js calls. One instance of the core serves every call.
let core = null;
let ready = null; // the core, once it has started

function started() {
  core ??= createBanksmithCore().then((m) => (ready = m));
  return core;
}

// Runs call(core, input) on `bytes` as they stand at the call: on the
// caller's own bytes, read before this returns, once the core has started,
// and on a copy taken at once before that.
async function withInput(bytes, call) {
  if (ready) return call(ready, asBytes(bytes));
  const input = copied(bytes);
  return call(await started(), input);
}

function asBytes(bytes) {
  if (bytes instanceof Uint8Array) return bytes;
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  throw new TypeError("expected a Uint8Array, another typed array or an ArrayBuffer");
}

// A private copy, taken before the caller can change its bytes (not
// slice(), which gives a Node Buffer's own bytes back).
const copied = (bytes) => new Uint8Array(asBytes(bytes));

// An input for the core: its size and read(position, length) giving the
// bytes there, as a view.
function bytesSource(bytes) {
  return {
    size: bytes.length,
    read: (position, length) => bytes.subarray(position, position + length),
  };
}

// Collects the core's output pieces into one Uint8Array, copied once into
// room for `expected` bytes, which grows if the output goes past it.
function bytesSink(expected) {
  let all = new Uint8Array(expected);
  let size = 0;
  return {
    add(view) {
      if (size + view.length > all.length) {
        const more = new Uint8Array(Math.max(2 * all.length, size + view.length));
        more.set(all.subarray(0, size));
        all = more;
      }
      all.set(view, size);
      size += view.length;
    },
    // A view of the whole when it is most of it, a copy of what was written
    // otherwise, so that a short output holds no room it does not use.
    bytes() {
      return size > all.length / 2 ? all.subarray(0, size) : all.slice(0, size);
    },
  };
}

async function convert(toCpr, bytes, options) {
  const { limit128k = false } = options ?? {};
  return withInput(bytes, (m, input) => {
    // Room for a CPR's headers over the BIN's bytes; a BIN is smaller.
    const sink = bytesSink(input.length + (input.length >> 11) + 64);
    const { outcome, message } = coreConvert(m, toCpr, bytesSource(input), limit128k, sink);
    const output = sink.bytes();
    const layout = fileIsCpr(m, input.subarray(0, headerBytes)) ? "cpr" : "bin";
    // The warnings of the CPR the conversion involves: the one read, or the one
    // written; a file read as a CPR is judged as one, whatever it looks like.
    const cpr = toCpr ? (outcome === "Done" ? output : null) : input;
    const facts = cpr ? coreInfo(m, bytesSource(cpr), true, true) : { warnings: [], verdicts: [] };
    return { outcome, bytes: output, message, layout, warnings: facts.warnings, verdicts: facts.verdicts ?? [] };
  });
}

function binToCpr(bytes, options) {
  return convert(true, bytes, options);
}

function cprToBin(bytes, options) {
  return convert(false, bytes, options);
}

// `map` adds the map of the banks, as `info --map` does, with the slots of
// a chip image of `slot` ("128K", "256K" or "512K") as `--slot` marks them.
// `dats`: [{ name, text }], DAT files to match the file against, read by
// the browser's DOMParser, or by `DOMParser` where there is none (Node).
async function info(bytes, name = null, options = null) {
  const { asCpr = false, map = false, slot = null, dats = [], DOMParser: Parser = globalThis.DOMParser } = options ?? {};
  if (slot !== null && !map) throw new TypeError("slot marks a chip's slots on the map: it needs map: true");
  if (!Array.isArray(dats)) throw new TypeError("expected dats as an array of { name, text }");
  if (dats.length > 0 && !Parser) throw new TypeError("reading a DAT needs a DOMParser: pass one as options.DOMParser");
  return withInput(bytes, (m, input) => {
    const shown = map ? { slotBytes: slot === null ? 0 : coreSlotBytes(m, slot) } : null;
    const refusal = coreDats(m, dats, Parser);
    if (refusal) throw new SyntaxError(`not a DAT file: ${refusal}`);
    try {
      return { ...coreInfo(m, bytesSource(input), false, asCpr, shown), file: name };
    } finally {
      m._banksmith_dat_clear();
    }
  });
}

async function fix(bytes, options) {
  const choice = options ?? {};
  return withInput(bytes, (m, input) => {
    const sink = bytesSink(input.length + 64);
    const plan = coreFix(m, bytesSource(input), choice, sink);
    return {
      outcome: plan.outcome,
      bytes: plan.refusal === "" ? sink.bytes() : null,
      refusal: plan.refusal === "" ? null : plan.refusal,
      changes: plan.changes,
      changesNotListed: plan.changes_not_listed,
    };
  });
}

// `files`: [{ name, bytes }] in slot order, each taken as it stands at the
// call, as withInput takes an input.
async function chip(files, options) {
  const wrong = () => new TypeError("expected an array of { name, bytes }");
  if (!Array.isArray(files)) throw wrong();
  const named = files.map((file) => {
    if (typeof file?.name !== "string") throw wrong();
    return { name: file.name, bytes: ready ? asBytes(file.bytes) : copied(file.bytes) };
  });
  const { output = "chip.bin" } = options ?? {};
  const run = (m) => {
    const cartridges = named.map(({ name, bytes }) => ({ name, source: bytesSource(bytes) }));
    const sink = bytesSink(1 << 20); // the largest chip
    const result = coreChip(m, cartridges, options, sink, () => String(output));
    return { ...result, bytes: result.outcome === "Done" && !result.refusal ? sink.bytes() : null };
  };
  return ready ? run(ready) : run(await started());
}

async function memoryBytes() {
  return (await started()).HEAPU8.length;
}

// The page's worker is a classic script, as browsers start a module worker
// from a page opened from disk for no file; the page's build takes this line
// and Emscripten's default export out of its copy.
export { binToCpr, cprToBin, info, fix, chip, memoryBytes };
