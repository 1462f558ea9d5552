// Crafted files, each with what every modelled reader loads and the warnings
// info gives. The expectations come from the readers themselves: MAME as run
// headless, the others as their loaders read.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "inspect/edit/fix.h"
#include "inspect/hashing/checksums.h"
#include "inspect/report/inspection.h"
#include "tests/cli/cpr_fixtures.h"
#include "tests/core/test_files.h"

using namespace banksmith;
using namespace banksmith::test;

namespace {

// The models, in the order of the expected verdicts below.
const char* const kReaders[] = {"cpr2bin",   "by-id",          "by-order",      "mame",
                                "caprice32", "libretro-cap32", "cpcec",         "arnold",
                                "cpccore",   "1984",           "cpcsyntaxerror"};

std::string Block(std::size_t k, const std::string& id)
{
    return ChunkRecord(id, kBlock, Pattern((k + 1) * kBlock).substr(k * kBlock));
}

std::string Blocks(std::size_t count)
{
    std::string body;
    for (std::size_t k = 0; k < count; ++k)
        body += Block(k, BlockId(k));
    return body;
}

std::string WithRiffSize(std::string file, std::uint32_t riffSize)
{
    return file.replace(4, 4, Le32(riffSize));
}

struct ModelCase {
    const char* name;
    std::string file;
    // One verdict a reader, in kReaders' order: "same", "refuses",
    // "crashes", or "differs:" and the differing banks.
    std::string verdicts;
    // Each warning's kind and the readers it names.
    std::map<std::string, std::string> warnings;
    std::set<std::string> notes;
    // What fix does unasked: "writes", "asks" which reading to keep (or "asks,
    // by order only" or "by id only" where the other gives no cartridge), or
    // "refuses" for want of one cartridge; "wraps" a BIN image (core/file_kind.h)
    // as bin2cpr does.
    std::string fix = "writes";
};

std::vector<ModelCase> Cases()
{
    const std::string clean = CprFile(Blocks(2));
    const std::string full8 = CprFile(Blocks(8));
    const auto upTo = [](std::size_t last) {
        std::string banks = "0";
        for (std::size_t k = 1; k <= last; ++k)
            banks += "," + std::to_string(k);
        return banks;
    };
    return {
        {"clean", clean, "same same same same same same same same same same same", {}, {}},
        {"empty fmt chunk before the banks",
         CprFile(ChunkRecord("fmt ", 0, "") + Blocks(8)),
         "same same same same same same same same same same same",
         {},
         {"chunk-length", "foreign-chunk"}},
        // The last chunk declares a whole block; the file is 20 bytes short.
        {"last chunk cut short",
         full8.substr(0, full8.size() - 20),
         "same same same crashes refuses differs:7 differs:7 refuses crashes refuses refuses",
         {{"cut-short", "mame caprice32 libretro-cap32 cpcec cpccore 1984 cpcsyntaxerror"},
          {"riff-size", "arnold"}},
         {}},
        {"ids swapped",
         CprFile(Block(0, "cb01") + Block(1, "cb00")),
         // CPCEC loads "cb00" alone and repeats it in bank 1, which is what
         // cpr2bin has there.
         "same differs:0,1 same differs:0,1 same same differs:0 differs:0,1 differs:0,1 "
         "differs:0,1 differs:0,1",
         {{"id-order", "by-id mame cpcec arnold cpccore 1984 cpcsyntaxerror"}},
         {},
         "asks"},
        {"gap in the ids",
         CprFile(Block(0, "cb00") + Block(1, "cb02")),
         "same differs:1,2 same crashes same same differs:1 differs:1,2 differs:1,2 differs:1,2 "
         "differs:2",
         {{"id-order", "by-id mame cpcec arnold cpccore 1984 cpcsyntaxerror"}},
         {},
         "asks"},
        {"short chunk before a whole one",
         CprFile(ChunkRecord("cb00", 100, Pattern(100)) + Block(1, "cb01")),
         "same differs:0,1 differs:0,1 crashes differs:0,1 differs:0,1 differs:0,1 differs:0,1 "
         "differs:0,1 differs:0,1 differs:0,1",
         {{"chunk-length", "by-id by-order mame caprice32 libretro-cap32 cpcec arnold cpccore 1984 "
                           "cpcsyntaxerror"}},
         {}},
        // A short last chunk: readers that fill with 0xFF or leave memory
        // as it was hold other bytes after it than cpr2bin's zeros.
        {"odd last chunk",
         CprFile(Block(0, "cb00") + ChunkRecord("cb01", 101, Pattern(101))),
         "same same same same refuses differs:1 differs:1 differs:1 differs:1 refuses same",
         {{"chunk-length", "cpcec arnold cpccore"},
          {"odd-length", "caprice32 libretro-cap32 1984"}},
         {}},
        {"RIFF size one too large",
         WithRiffSize(clean, static_cast<std::uint32_t>(clean.size() - 7)),
         "same same same crashes same same same refuses same refuses same",
         {{"riff-size", "mame arnold 1984"}},
         {}},
        {"RIFF size covers the first chunk only",
         WithRiffSize(clean, 4 + 16392),
         "same same same differs:1 differs:1 differs:1 same differs:1 same differs:1 same",
         {{"riff-size", "mame caprice32 libretro-cap32 arnold 1984"}},
         {}},
        {"33 chunks",
         CprFile(Blocks(33)),
         "same same same crashes crashes refuses differs:32 differs:32 crashes differs:32 "
         "differs:32",
         {{"riff-size", "libretro-cap32"},
          {"too-many-chunks", "mame caprice32 cpcec arnold cpccore 1984 cpcsyntaxerror"}},
         {},
         "refuses"},
        {"foreign chunk with data between the banks",
         CprFile(Block(0, "cb00") + Block(1, "abcd") + Block(2, "cb01")),
         "same differs:1,2 same differs:1,2 same same differs:1,2 differs:1,2 refuses differs:1,2 "
         "differs:1,2",
         {{"foreign-chunk", "by-id mame cpcec arnold cpccore 1984 cpcsyntaxerror"}},
         {},
         "asks"},
        {"chunk longer than a block",
         CprFile(ChunkRecord("cb00", 20000, Pattern(20000)) + Block(1, "cb01")),
         "same differs:1,2 differs:1,2 crashes differs:1,2 differs:1,2 differs:0,1,2 refuses "
         "differs:1,2 differs:1,2 differs:1,2",
         {{"chunk-length", "by-id by-order mame caprice32 libretro-cap32 cpcec arnold cpccore 1984 "
                           "cpcsyntaxerror"}},
         {}},
        {"3 bytes after the last chunk",
         clean + "xyz",
         "same same same same same same same same same same same",
         {},
         {"riff-size", "trailing-bytes"}},
        {"form type with a space",
         CprFile(Blocks(1), "AMS "),
         "same same same refuses refuses refuses refuses refuses refuses refuses refuses",
         {{"form-type", "mame caprice32 libretro-cap32 cpcec arnold cpccore 1984 cpcsyntaxerror"}},
         {}},
        // Arnold's check of the chunk sizes reads a chunk header past it.
        {"header and no chunk",
         CprFile(""),
         "same same same refuses same same same crashes same refuses refuses",
         {{"no-chunks", "mame arnold 1984 cpcsyntaxerror"}},
         {},
         "refuses"},
        // A diagnostics cartridge seen in the wild: the RIFF size's bytes
        // swapped, its only chunk 20 bytes short.
        {"RIFF size too small and the chunk cut short",
         WithRiffSize(CprFile(Block(0, "cb00")), 0x040C).substr(0, 16384),
         "same same same crashes refuses differs:0 differs:0 refuses crashes refuses refuses",
         {{"cut-short", "caprice32 libretro-cap32 cpcec cpccore cpcsyntaxerror"},
          {"riff-size", "mame arnold 1984"}},
         {}},
        // Each row below tells a reader's rule from a near miss of it.
        // The pad byte is 0x00, as cpr2bin's completion: Caprice32 takes it
        // into bank 0 and holds the same bytes. Any other byte shows.
        {"odd chunk then its pad byte",
         CprFile(ChunkRecord("cb00", 101, Pattern(101)) + std::string(1, '\0')),
         "same same same crashes same same differs:0 differs:0 differs:0 same same",
         {{"chunk-length", "cpcec arnold cpccore"}, {"riff-size", "mame"}},
         {"odd-length", "trailing-bytes"}},
        {"odd chunk then a pad byte of 0xAA",
         CprFile(ChunkRecord("cb00", 101, Pattern(101)) + "\xAA"),
         "same same same crashes differs:0 differs:0 differs:0 differs:0 differs:0 same same",
         {{"chunk-length", "cpcec arnold cpccore"},
          {"odd-length", "caprice32 libretro-cap32"},
          {"riff-size", "mame"}},
         {"trailing-bytes"}},
        {"32 chunks of 2 bytes, then cb32 of 268",
         CprFile([] {
             std::string body;
             for (std::size_t k = 0; k < 32; ++k)
                 body += ChunkRecord(BlockId(k), 2, Pattern(2 * k + 2).substr(2 * k));
             return body + ChunkRecord("cb32", 268, Pattern(268));
         }()),
         "same differs:" + upTo(32) + " differs:" + upTo(32) +
             " crashes crashes differs:" + upTo(32) + " differs:0 differs:" + upTo(31) +
             " crashes "
             "differs:0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,"
             "29,30,31 "
             "differs:0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,"
             "29,30,31",
         {{"chunk-length", "by-id by-order mame libretro-cap32 cpcec arnold 1984 cpcsyntaxerror"},
          {"too-many-chunks", "caprice32 arnold cpccore 1984 cpcsyntaxerror"}},
         {},
         "refuses"},
        {"odd chunk and its pad byte, then whole banks",
         CprFile(ChunkRecord("cb00", 101, Pattern(101)) + std::string(1, '\0') + Block(1, "cb01") +
                 Block(2, "cb02")),
         "same differs:0,1,2 differs:0,1,2 crashes differs:0,1,2 differs:0,1,2 differs:0,1,2 "
         "refuses refuses differs:0,1,2 refuses",
         {{"chunk-length", "by-id by-order caprice32 libretro-cap32 cpcec 1984"},
          {"cut-short", "cpcsyntaxerror"},
          {"foreign-chunk", "by-id cpccore"},
          {"odd-length", "caprice32 libretro-cap32 cpcec 1984"},
          {"riff-size", "mame arnold"}},
         {},
         "asks"},
        // Caprice32 and libretro-cap32 take the first byte of cb01's header
        // as the pad byte and read its header one byte late: a length of
        // 0x08000040, the top byte cb01's first data byte. Caprice32's fread
        // of the bank falls short.
        {"odd chunk without its pad byte, then a whole chunk",
         CprFile(ChunkRecord("cb00", 1001, Pattern(1001)) + Block(1, "cb01")),
         "same differs:0,1 differs:0,1 crashes refuses differs:0,1 differs:0,1 differs:0,1 "
         "differs:0,1 refuses differs:0,1",
         {{"chunk-length",
           "by-id by-order mame libretro-cap32 cpcec arnold cpccore cpcsyntaxerror"},
          {"odd-length", "caprice32 libretro-cap32 cpcec"},
          {"riff-size", "1984"}},
         {}},
        // The late header declares 0xC0000040 bytes; Caprice32 reads what
        // passes the bank into a 512 KiB buffer, and more than that follows.
        {"odd chunk without its pad byte, then a late header of 3 GB",
         CprFile(ChunkRecord("cb00", 1001, Pattern(1001)) +
                 ChunkRecord("cb01", kBlock, "\xC0" + Pattern(kBlock).substr(1)) +
                 [] {
                     std::string body;
                     for (std::size_t k = 2; k < 36; ++k)
                         body += Block(k, BlockId(k));
                     return body;
                 }()),
         "same differs:" + upTo(35) + " differs:" + upTo(35) +
             " crashes crashes refuses differs:" + upTo(35) + " differs:" + upTo(35) +
             " crashes refuses "
             "differs:0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,"
             "29,30,31,32,33,34,35",
         {{"chunk-length", "by-id by-order mame cpcec arnold cpcsyntaxerror"},
          {"odd-length", "caprice32 cpcec"},
          {"riff-size", "libretro-cap32 1984"},
          {"too-many-chunks", "arnold cpccore cpcsyntaxerror"}},
         {},
         "refuses"},
        // libretro-cap32's 32-bit count wraps back under the RIFF size, and
        // its pointer has gone 4 GiB past its buffer.
        {"last chunk declaring 0xFFFFFFF8 with a bank of data",
         CprFile(Block(0, "cb00") + ChunkRecord("cb01", 0xFFFFFFF8, Pattern(kBlock))),
         "same same same crashes refuses crashes same refuses crashes refuses refuses",
         {{"chunk-length", "mame libretro-cap32 cpccore"},
          {"cut-short", "caprice32 cpcsyntaxerror"},
          {"riff-size", "arnold 1984"}},
         {"mirror"}},
        // libretro-cap32 takes the next headers from its buffer past the
        // file, memory it never set: what it loads from bank 1 on is unknown.
        {"RIFF size 100 past the one chunk",
         WithRiffSize(CprFile(Block(0, "cb00")), 4 + 16392 + 100),
         "same same same crashes refuses may-crash same refuses same refuses same",
         {{"riff-size", "mame caprice32 libretro-cap32 arnold 1984"}},
         {}},
        // CPCCore passes over a leading "fmt " header but not its data, and
        // here the data it declares is not there: it loads cb00.
        {"fmt declaring 1001 bytes it does not hold, then cb00",
         CprFile(ChunkRecord("fmt ", 1001, "") + Block(0, "cb00")),
         "same differs:0 differs:0,1 crashes refuses differs:0,1 differs:0 refuses differs:0 "
         "refuses refuses",
         {{"chunk-length", "by-order mame libretro-cap32"},
          {"cut-short", "by-order cpcsyntaxerror"},
          {"foreign-chunk", "by-id cpcec cpccore"},
          {"odd-length", "caprice32 libretro-cap32 cpcec"},
          {"riff-size", "arnold 1984"}},
         {},
         "asks, by order only"},
        // CPCCore copies the byte past bank 31 into the flags that follow
        // its banks, inside its own memory.
        {"cb31 of 16385 bytes",
         CprFile(Blocks(31) + ChunkRecord("cb31", kBlock + 1, Pattern(kBlock + 1)) +
                 std::string(1, '\0')),
         "same differs:32 differs:32 crashes same same differs:31 refuses same same same",
         {{"chunk-length", "by-id by-order mame cpcec arnold"}},
         {"mirror", "odd-length", "trailing-bytes"}},
        // Arnold finds "cb00" and reads its length from past the end of its
        // copy of the file; it refuses only if that happens to be too long.
        {"header of cb00 cut after its id",
         CprFile("cb00"),
         "same same same crashes same same same crashes same refuses refuses",
         {{"cut-short", "arnold"}, {"no-chunks", "cpcsyntaxerror"}, {"riff-size", "mame 1984"}},
         {"trailing-bytes"},
         "refuses"},
        // CPCEC skips the odd chunk and its pad byte, and loads cb00 where
        // cpr2bin, one byte behind, finds no such header.
        {"odd foreign chunk and its pad byte, then cb00",
         CprFile(ChunkRecord("abcd", 101, Pattern(101)) + std::string(1, '\0') + Block(0, "cb00")),
         "same differs:0,1 differs:0,1 crashes differs:0,1 differs:0,1 differs:0,1 refuses "
         "refuses differs:0,1 refuses",
         {{"chunk-length", "by-order caprice32 libretro-cap32"},
          {"cut-short", "cpcsyntaxerror"},
          {"foreign-chunk", "by-id cpcec cpccore 1984"},
          {"odd-length", "caprice32 libretro-cap32 cpcec 1984"},
          {"riff-size", "mame arnold"}},
         {},
         "asks, by order only"},
        // CPCEC adds the pad byte to the length in an int, which wraps: it
        // reads on from the chunk's data, of which the file holds none.
        {"a length of 2147483647 after the bank",
         CprFile(Block(0, "cb00") + ChunkRecord("junk", 0x7FFFFFFF, "")),
         "same same same crashes same same same same same refuses refuses",
         {{"chunk-length", "mame"}, {"cut-short", "cpcsyntaxerror"}, {"riff-size", "1984"}},
         {"foreign-chunk", "odd-length"}},
        // Arnold looks at the first chunk whatever the RIFF size, and copies
        // a bank's worth of it from a file that holds less.
        {"RIFF size 0 and cb00 cut short",
         WithRiffSize(CprFile(Block(0, "cb00")), 0).substr(0, 3264),
         "same same same crashes differs:0 differs:0 refuses crashes refuses refuses refuses",
         {{"cut-short", "mame arnold cpccore cpcsyntaxerror"},
          {"riff-size", "caprice32 libretro-cap32 cpcec 1984"}},
         {}},
        {"RIFF size reaching exactly chunk 1",
         WithRiffSize(clean, 16404),
         "same same same crashes differs:1 differs:1 same differs:1 same refuses same",
         {{"riff-size", "mame caprice32 libretro-cap32 arnold 1984"}},
         {}},
        {"an empty cb01 header at the end",
         CprFile(Block(0, "cb00") + ChunkRecord("cb01", 0, "")),
         "same same same differs:1 same same same same same differs:1 differs:1",
         {{"chunk-length", "mame 1984 cpcsyntaxerror"}},
         {}},
        {"100000 bytes declared in a 120-byte file",
         CprFile(ChunkRecord("cb00", 100000, Pattern(100))),
         "same same same crashes refuses differs:0 differs:0 refuses refuses refuses refuses",
         {{"chunk-length", "mame libretro-cap32 cpcec"},
          {"cut-short", "caprice32 libretro-cap32 cpccore cpcsyntaxerror"},
          {"riff-size", "arnold 1984"}},
         {}},
        {"a chunk of 5000 bytes",
         CprFile(ChunkRecord("cb00", 5000, Pattern(5000))),
         "same same same crashes same same differs:0 differs:0 differs:0 same same",
         {{"chunk-length", "mame cpcec arnold cpccore"}},
         {}},
        // CPCEC takes a file that does not begin with an upper case letter,
        // in whole banks, for a ROM image.
        {"16384 bytes that are no RIFF",
         Pattern(kBlock),
         "same differs:0 same differs:0 refuses refuses differs:0 refuses refuses refuses "
         "differs:0",
         {{"foreign-chunk", "by-id"},
          {"riff-id", "mame caprice32 libretro-cap32 cpcec arnold cpccore 1984 cpcsyntaxerror"}},
         {"chunk-length", "cut-short", "form-type", "odd-length", "riff-size"},
         "wraps"},
        {"16384 bytes that begin with an upper case letter",
         "X" + Pattern(kBlock).substr(1),
         "same differs:0 same differs:0 refuses refuses refuses refuses refuses refuses differs:0",
         {{"foreign-chunk", "by-id"},
          {"riff-id", "mame caprice32 libretro-cap32 cpcec arnold cpccore 1984 cpcsyntaxerror"}},
         {"chunk-length", "cut-short", "form-type", "odd-length", "riff-size"},
         "wraps"},
        // Arnold mirrors its one block, cb00, into bank 1: cpr2bin's bank 1.
        {"an id that atoi reads as bank 0, then cb00",
         CprFile(Block(0, std::string("cb\x10"
                                      "0",
                                      4)) +
                 Block(1, "cb00")) +
             "1234567",
         "same differs:0,1 same crashes same same differs:0 differs:0 differs:0,1 differs:0,1 "
         "differs:0",
         {{"foreign-chunk", "by-id mame cpcec arnold cpccore 1984 cpcsyntaxerror"}},
         {"cut-short", "riff-size"},
         "asks"},
        // CPCEC reads no byte for it: one bank, repeated in bank 1, where
        // cpr2bin has nothing.
        {"a bare cb01 header declaring 16384 bytes at the end",
         CprFile(Block(0, "cb00") + "cb01" + Le32(kBlock)),
         "same same same crashes same same same same same refuses refuses",
         {{"cut-short", "cpcsyntaxerror"}, {"riff-size", "mame 1984"}},
         {}},
        {"4 bytes after a clean file",
         clean + "abcd",
         "same same same same same same same same same same same",
         {},
         {"riff-size", "trailing-bytes"}},
        // cpr2bin makes a bank 32 of the stray record; no program reaches it
        // in a reader of 32 banks.
        {"32 clean chunks, then a record of 1 byte outside the RIFF size",
         CprFile(Blocks(32)) + ChunkRecord("JUNK", 1, "x"),
         "same differs:32 same differs:32 same same same same refuses same same",
         {{"foreign-chunk", "by-id cpccore"}, {"riff-size", "mame"}},
         {"chunk-length", "odd-length", "too-many-chunks"},
         "asks, by id only"},
        // The file less its header is 32768 bytes, MAME's cartridge memory:
        // cb01 fills its last 16384 bytes to the byte.
        {"cb01 first, in a file of exactly two banks",
         CprFile(Block(1, "cb01") + ChunkRecord("fmt ", 15998, Pattern(15998)) +
                 ChunkRecord("junk", 362, Pattern(362))),
         "same differs:0,1 differs:1,2 differs:0,1 differs:1,2 differs:1,2 differs:0,1 differs:0,1 "
         "refuses refuses differs:1",
         {{"chunk-length", "by-order caprice32 libretro-cap32"},
          {"foreign-chunk", "by-id mame cpcec arnold cpccore cpcsyntaxerror"},
          {"id-order", "by-id mame cpcec arnold 1984 cpcsyntaxerror"}},
         {},
         "asks"},
        // Arnold refuses a first chunk that runs past the RIFF size, even
        // where the RIFF size ends right before it.
        {"RIFF size 12 and a whole cb00",
         WithRiffSize(CprFile(Block(0, "cb00")), 12),
         "same same same crashes differs:0 differs:0 same refuses same refuses same",
         {{"riff-size", "mame caprice32 libretro-cap32 arnold 1984"}},
         {}},
        // CPCCore takes the cb00 header inside the "fmt " data and loads it;
        // what is left after it is a record header and no more, where its
        // walk ends.
        {"fmt holding a whole cb00 record, then an empty record that ends the file",
         CprFile(ChunkRecord("fmt ", 16392, Block(0, "cb00")) + ChunkRecord("XXXX", 0, "")),
         "same differs:0,1 differs:1 differs:0,1 differs:1 differs:1 differs:0,1 refuses "
         "differs:0,1 refuses refuses",
         {{"chunk-length", "by-order caprice32 libretro-cap32"},
          {"foreign-chunk", "by-id mame cpcec arnold cpccore 1984 cpcsyntaxerror"}},
         {},
         "asks, by order only"},
        // 1984 takes "cb" in lower case only; CPCSyntaxError in either case.
        {"CB01 in upper case",
         CprFile(Block(0, "cb00") + Block(1, "CB01")),
         "same differs:1 same differs:1 same same differs:1 differs:1 refuses differs:1 same",
         {{"foreign-chunk", "by-id mame cpcec arnold cpccore 1984"}},
         {},
         "asks"},
        // 1984 and CPCSyntaxError start a bank afresh on a later chunk of its
        // number: the short one leaves zeros where the whole one was.
        {"a whole cb00, then a cb00 of its first 100 bytes",
         CprFile(Block(0, "cb00") + ChunkRecord("cb00", 100, Pattern(100))),
         "same differs:1 same differs:1 same same differs:1 differs:1 differs:0,1 differs:0,1 "
         "differs:0",
         {{"chunk-length", "cpcec cpccore"},
          {"id-order", "by-id mame arnold cpccore 1984 cpcsyntaxerror"}},
         {},
         "asks"},
        // 1984 fills a bank no chunk names with 0xFF, what cpr2bin's bank 1
        // holds here.
        {"cb00, then cb02 of 0xFF bytes",
         CprFile(Block(0, "cb00") + ChunkRecord("cb02", kBlock, std::string(kBlock, '\xFF'))),
         "same differs:1,2 same crashes same same differs:1 differs:1,2 differs:1,2 differs:2 "
         "differs:2",
         {{"id-order", "by-id mame cpcec arnold cpccore 1984 cpcsyntaxerror"}},
         {"padding"},
         "asks"},
        // CPCSyntaxError reads bank 3 as the fourth bank loaded, cb04: what
        // cpr2bin has there.
        {"cb00 to cb02, then cb04",
         CprFile(Blocks(3) + Block(3, "cb04")),
         "same differs:3,4 same crashes same same differs:3 differs:3,4 differs:3,4 differs:3,4 "
         "differs:4",
         {{"id-order", "by-id mame cpcec arnold cpccore 1984 cpcsyntaxerror"}},
         {},
         "asks"},
        // 1984 reads the pad byte the RIFF size counts, from past the end.
        {"an odd chunk whose pad byte the RIFF size counts and the file lacks",
         WithRiffSize(CprFile(ChunkRecord("cb00", 101, Pattern(101))), 4 + 8 + 102),
         "same same same crashes refuses differs:0 differs:0 refuses differs:0 refuses same",
         {{"chunk-length", "cpcec cpccore"},
          {"odd-length", "caprice32 libretro-cap32 1984"},
          {"riff-size", "mame arnold"}},
         {}},
        // CPCSyntaxError takes a form type other than "AMS!" to the letter for
        // a raw image, here of one whole bank.
        {"form type in lower case, in a file of one bank",
         CprFile(ChunkRecord("cb00", kBlock - 20, Pattern(kBlock - 20)), "ams!"),
         "same same same refuses refuses refuses refuses differs:0 refuses refuses differs:0",
         {{"chunk-length", "arnold"},
          {"form-type", "mame caprice32 libretro-cap32 cpcec cpccore 1984 cpcsyntaxerror"}},
         {}},
        // ... but a "CRO " for a file of ROM groups, here of none.
        {"form type CRO, in a file of one bank",
         CprFile(ChunkRecord("cb00", kBlock - 20, Pattern(kBlock - 20)), "CRO "),
         "same same same refuses refuses refuses refuses refuses refuses refuses refuses",
         {{"form-type", "mame caprice32 libretro-cap32 cpcec arnold cpccore 1984 cpcsyntaxerror"}},
         {"chunk-length"}},
        // libretro-cap32 takes the second header from its buffer past the
        // file: what it does next turns on what that memory holds, and some
        // length there wraps its count and walks out of the buffer.
        {"the file ends inside the second chunk's id",
         clean.substr(0, CPR_HEADER_SIZE + CPR_CHUNK_HEADER_SIZE + kBlock + 2),
         "same same same crashes refuses may-crash same refuses same refuses same",
         {{"riff-size", "mame caprice32 libretro-cap32 arnold 1984"}},
         {"trailing-bytes"}},
        // Here the length's low bytes are in the file: whatever the rest,
        // the count ends past the RIFF size, after one bank of that memory.
        {"the file ends inside the second chunk's length",
         clean.substr(0, CPR_HEADER_SIZE + CPR_CHUNK_HEADER_SIZE + kBlock + 6),
         "same same same crashes refuses differs:1 same refuses same refuses same",
         {{"riff-size", "mame caprice32 libretro-cap32 arnold 1984"}},
         {"cut-short"}},
        // CPCEC's int wraps: the seek fails and the junk chunk's data is read
        // as records, cb01 among them.
        {"a length of 2147483647 holding cb01, after cb00",
         CprFile(Block(0, "cb00") + ChunkRecord("junk", 0x7FFFFFFF, Block(1, "cb01"))),
         "same differs:1,2 differs:2 crashes refuses differs:2 differs:1,2 refuses refuses refuses "
         "refuses",
         {{"chunk-length", "by-order mame libretro-cap32 cpcec"},
          {"cut-short", "caprice32 cpcsyntaxerror"},
          {"foreign-chunk", "by-id cpccore"},
          {"riff-size", "arnold 1984"}},
         {"odd-length"},
         "asks"},
        // Arnold's check of the chunk sizes reads the first chunk header
        // before it looks at the form type, cut here at 10 bytes.
        {"RIFF size 0, cut inside the form type",
         WithRiffSize(CprFile(Blocks(1)), 0).substr(0, 10),
         "same same same refuses refuses refuses refuses crashes refuses refuses refuses",
         {{"cut-short", "mame caprice32 libretro-cap32 arnold cpccore 1984 cpcsyntaxerror"},
          {"riff-size", "cpcec"}},
         {"form-type"},
         "refuses"},
        // Arnold reads the RIFF size whole, past the 5 bytes of its copy.
        {"RIFF and one byte of the RIFF size",
         std::string("RIFF\x84", 5),
         "same same same refuses refuses refuses refuses crashes refuses refuses refuses",
         {{"cut-short", "mame caprice32 libretro-cap32 cpcec arnold cpccore 1984 cpcsyntaxerror"}},
         {"form-type", "riff-size"},
         "refuses"},
        // Arnold checks every chunk's length before it copies any: a first
        // cb00 longer than a bank refuses the file, though it is cut short.
        {"RIFF size 4, cb00 declaring 0xFFFFFFF0 with 738 bytes",
         WithRiffSize(CprFile(ChunkRecord("cb00", 0xFFFFFFF0, Pattern(738))), 4),
         "same same same differs:0 differs:0 differs:0 differs:0 refuses crashes refuses refuses",
         {{"chunk-length", "cpcec arnold cpccore"},
          {"cut-short", "cpcsyntaxerror"},
          {"no-chunks", "1984"},
          {"riff-size", "mame caprice32 libretro-cap32"}},
         {}},
        {"32 clean chunks",
         CprFile(Blocks(32)),
         "same same same same same same same same same same same",
         {},
         {}},
    };
}

std::string VerdictText(const ReaderVerdict& verdict)
{
    std::string text = VerdictKey(verdict.result);
    for (std::size_t i = 0; i < verdict.banks.size(); ++i)
        text += (i == 0 ? ":" : ",") + std::to_string(verdict.banks[i]);
    return text;
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

void PrintTo(const ModelCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReaderModels : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ReaderModels, LoadAsTheReadersDo)
{
    const ModelCase& c = GetParam();
    std::istringstream in(c.file);
    SummaryReport report;
    bool hasWarnings = false;
    ASSERT_EQ(InspectCpr(in, report, hasWarnings), ConversionResult::Done);
    const CprSummary& summary = report.Kept();

    std::vector<std::string> verdicts;
    std::vector<std::string> readers;
    for (const ReaderVerdict& verdict : summary.verdicts) {
        verdicts.push_back(VerdictText(verdict));
        readers.push_back(verdict.reader);
        EXPECT_FALSE(verdict.text.empty());
    }
    EXPECT_EQ(readers, std::vector<std::string>(std::begin(kReaders), std::end(kReaders)));
    EXPECT_EQ(Joined(verdicts), c.verdicts);

    std::map<std::string, std::string> warnings;
    for (const CprWarningFacts& warning : summary.warnings)
        warnings[CprWarningKey(warning.kind)] = Joined(warning.readers);
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_EQ(hasWarnings, !c.warnings.empty());

    std::set<std::string> notes;
    for (const CprWarningFacts& note : summary.notes)
        notes.insert(CprWarningKey(note.kind));
    EXPECT_EQ(notes, c.notes);
}

// Extended ("CXME") files: the pages by their "CX" numbers are what the
// readers are judged against, and CPCCore's loader of such files puts each
// "CX" chunk in the next page in file order, in slots of the "NBBK" count.
std::string PageRecord(std::size_t page, const std::string& data)
{
    const std::string id{'C', 'X', static_cast<char>(page >> 8), static_cast<char>(page & 0xFF)};
    return ChunkRecord(id, static_cast<std::uint32_t>(data.size()), data);
}

std::string ExtendedFile(const std::string& pages,
                         const std::string& count = std::string("\0\x20", 2))
{
    return CprFile(ChunkRecord("NBBK", static_cast<std::uint32_t>(count.size()), count) + pages,
                   "CXME");
}

TEST(CartridgeFamilies, ExtendedFilesAreJudgedByTheirPages)
{
    const std::string page0 = Pattern(kBlock);
    const std::string page1 = Pattern(2 * kBlock).substr(kBlock);
    const std::string clean = ExtendedFile(PageRecord(0, page0) + PageRecord(1, page1));
    const struct {
        const char* name;
        std::string file;
        std::map<std::string, std::string> verdicts; // by reader; others as in `clean`
        std::set<std::string> warnings;
    } cases[] = {
        {"clean", clean, {}, {"form-type"}},
        {"pages out of file order",
         ExtendedFile(PageRecord(1, page1) + PageRecord(0, page0)),
         {{"cpccore", "differs:0,1"}},
         {"form-type", "id-order"}},
        // Without a count every chunk begins a slot of its own: page 0 of
        // slots 1 and 2.
        {"no NBBK",
         CprFile(PageRecord(0, page0) + PageRecord(1, page1), "CXME"),
         {{"cpccore", "differs:0,1,32,64"}},
         {"form-type", "id-order"}},
        {"an NBBK of 3 bytes",
         ExtendedFile(PageRecord(0, page0), std::string("\0\x20\0", 3)),
         {{"cpccore", "refuses"}, {"pages", "same"}},
         {"form-type", "foreign-chunk"}},
        {"a page cut short",
         clean.substr(0, clean.size() - 100),
         {{"cpccore", "refuses"}, {"arnold", "refuses"}},
         {"form-type", "riff-size", "cut-short"}},
        // CPCCore takes the length for a negative number and copies with it.
        {"a page declaring 0xFFFFFFF0 with 16 bytes",
         ExtendedFile(ChunkRecord(std::string("CX\0\0", 4), 0xFFFFFFF0, Pattern(16))),
         {{"cpccore", "crashes"}},
         {"form-type", "chunk-length", "riff-size"}},
        {"40 pages a slot: page 32 falls outside the slot",
         ExtendedFile(
             [&] {
                 std::string pages;
                 for (std::size_t k = 0; k < 33; ++k)
                     pages += PageRecord(k, page0);
                 return pages;
             }(),
             std::string("\0\x28", 2)),
         {{"cpccore", "crashes"}},
         {"form-type", "chunk-length"}},
    };
    const std::map<std::string, std::string> cleanVerdicts{{"pages", "same"},
                                                           {"cpr2bin", "differs:0,1,2"},
                                                           {"mame", "refuses"},
                                                           {"caprice32", "refuses"},
                                                           {"libretro-cap32", "refuses"},
                                                           {"cpcec", "refuses"},
                                                           {"arnold", "refuses"},
                                                           {"cpccore", "same"},
                                                           {"1984", "refuses"},
                                                           {"cpcsyntaxerror", "refuses"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.file);
        SummaryReport report;
        bool hasWarnings = false;
        ASSERT_EQ(InspectCpr(in, report, hasWarnings), ConversionResult::Done);
        const CprSummary& summary = report.Kept();
        EXPECT_EQ(summary.family.format, CartridgeFormat::Extended);
        std::map<std::string, std::string> verdicts;
        for (const ReaderVerdict& verdict : summary.verdicts)
            verdicts[verdict.reader] = VerdictText(verdict);
        std::map<std::string, std::string> expected = cleanVerdicts;
        for (const auto& [reader, verdict] : c.verdicts)
            expected[reader] = verdict;
        if (c.file != clean)
            expected.erase("cpr2bin"); // its banks shift with the file's records
        verdicts.erase(c.file != clean ? "cpr2bin" : "");
        EXPECT_EQ(verdicts, expected);
        std::set<std::string> warnings;
        for (const CprWarningFacts& warning : summary.warnings)
            warnings.insert(CprWarningKey(warning.kind));
        EXPECT_EQ(warnings, c.warnings);
        ASSERT_FALSE(summary.warnings.empty());
        EXPECT_EQ(summary.warnings.front().message.rfind(
                      "an extended (\"CXME\") cartridge, which these readers do not take", 0),
                  0u)
            << summary.warnings.front().message;
        const bool noted =
            std::any_of(summary.notes.begin(), summary.notes.end(),
                        [](const auto& n) { return n.kind == CprWarning::CxmePages; });
        EXPECT_TRUE(noted);
    }
}

// What info says each family is: its layout, its pages and an extended
// file's pages per slot.
TEST(CartridgeFamilies, FamilyAndPages)
{
    std::string legacy;
    for (std::size_t k = 0; k < 41; ++k)
        legacy += ChunkRecord(BlockId(k), kBlock, std::string(kBlock, static_cast<char>(k)));
    const struct {
        const char* name;
        std::string file;
        CartridgeFormat format;
        std::int64_t pages;
        std::int64_t pagesPerSlot;
    } cases[] = {
        {"standard of 3 banks", CprOfImage(Pattern(40000)), CartridgeFormat::Standard, 3, -1},
        {"legacy of 41 banks", CprFile(legacy), CartridgeFormat::Legacy, 41, -1},
        {"ids past cb95 are no legacy file", CprFile(Block(0, "cb00") + Block(1, "cb99")),
         CartridgeFormat::Standard, 2, -1},
        {"extended, pages 0 and 40",
         ExtendedFile(PageRecord(0, Pattern(kBlock)) + PageRecord(40, Pattern(kBlock))),
         CartridgeFormat::Extended, 41, 32},
        {"extended, no NBBK", CprFile(PageRecord(0, Pattern(kBlock)), "CXME"),
         CartridgeFormat::Extended, 1, -1},
        // A chunk that holds no data makes no bank or page.
        {"extended, an empty page 5 last",
         ExtendedFile(PageRecord(0, Pattern(kBlock)) + PageRecord(5, "")),
         CartridgeFormat::Extended, 1, 32},
        {"an empty cb40 last", CprFile(Block(0, "cb00") + ChunkRecord("cb40", 0, "")),
         CartridgeFormat::Standard, 1, -1},
        {"cb32 alone past the first 32", CprFile(Block(0, "cb00") + Block(1, "cb32")),
         CartridgeFormat::Legacy, 33, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.file);
        SummaryReport report;
        bool hasWarnings = false;
        ASSERT_EQ(InspectCpr(in, report, hasWarnings), ConversionResult::Done);
        EXPECT_EQ(report.Kept().family.format, c.format);
        EXPECT_EQ(report.Kept().family.pages, c.pages);
        EXPECT_EQ(report.Kept().family.pagesPerSlot, c.pagesPerSlot);
    }
}

// Arnold's copy of the file is as long as the file. A header alone sends
// its check of the chunk sizes past it; a header cut short is refused for its
// RIFF size first. Either way the reason names the read past the copy.
TEST(ReaderReasons, ArnoldNamesItsOverRead)
{
    const struct {
        std::string file;
        VerdictResult result;
    } cases[] = {
        {CprFile(""), VerdictResult::Crashes},
        {CprFile("").substr(0, 10), VerdictResult::Refuses},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.size());
        std::istringstream in(c.file);
        SummaryReport report;
        bool hasWarnings = false;
        ASSERT_EQ(InspectCpr(in, report, hasWarnings), ConversionResult::Done);
        const auto arnold =
            std::find_if(report.Kept().verdicts.begin(), report.Kept().verdicts.end(),
                         [](const ReaderVerdict& v) { return v.reader == "arnold"; });
        ASSERT_NE(arnold, report.Kept().verdicts.end());
        EXPECT_EQ(arnold->result, c.result);
        EXPECT_NE(arnold->text.find("past the end of its copy of the file"), std::string::npos)
            << arnold->text;
    }
}

// What the banks hold: trailing banks of one byte, 0x00 or 0xFF, are padding,
// and runs of banks that repeat earlier ones are mirrors; both are notes.
TEST(BankNotes, PaddingAndMirrors)
{
    constexpr std::size_t kBank = CPR_BLOCK_SIZE;
    const std::string code = Pattern(4 * kBank);
    const auto banksOf = [](char byte, std::size_t count) {
        return std::string(count * kBank, byte);
    };
    // A bank that ends in the CRC32 of the bytes before it, little-endian,
    // has the CRC32 0x2144DF1C whatever those bytes are: two such banks
    // share a CRC32 and differ.
    const auto withCrcResidue = [](std::string bytes) {
        const std::uint32_t crc = Crc32::Of(bytes.data(), bytes.size());
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((crc >> shift) & 0xFF);
        return bytes;
    };
    const std::string sameCrc =
        withCrcResidue(code.substr(0, kBank - 4)) + withCrcResidue(code.substr(kBank, kBank - 4));
    std::string acrossRecords;
    const std::string mirrored = code.substr(0, 2 * kBank) + code.substr(0, kBank);
    for (std::size_t at = 0; at < mirrored.size(); at += 10000) {
        const std::string piece = mirrored.substr(at, 10000);
        acrossRecords += ChunkRecord("cb00", static_cast<std::uint32_t>(piece.size()), piece);
    }
    acrossRecords = CprFile(acrossRecords);
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> notes;
    } cases[] = {
        {"no padding, no mirror", CprOfImage(code), {}},
        {"padding of 0xFF",
         CprOfImage(code + banksOf('\xFF', 4)),
         {"trailing banks that hold only 0x00 or only 0xFF (padding): banks 4\u20137"}},
        {"padding of both values",
         CprOfImage(code + banksOf('\0', 1) + banksOf('\xFF', 1)),
         {"trailing banks that hold only 0x00 or only 0xFF (padding): banks 4\u20135"}},
        {"a blank bank inside is no padding",
         CprOfImage(code + banksOf('\0', 1) + code.substr(0, kBank)),
         {"banks that repeat an earlier bank byte for byte (mirrors): bank 5 repeats bank 0"}},
        {"mirrors then padding",
         CprOfImage(code + code.substr(0, 2 * kBank) + banksOf('\0', 2)),
         {"trailing banks that hold only 0x00 or only 0xFF (padding): banks 6\u20137",
          "banks that repeat an earlier bank byte for byte (mirrors): banks 4\u20135 repeat banks "
          "0\u20131"}},
        {"two runs",
         CprOfImage(code + code.substr(kBank, kBank) + code.substr(3 * kBank, kBank)),
         {"banks that repeat an earlier bank byte for byte (mirrors): bank 4 repeats bank 1; bank "
          "5 "
          "repeats bank 3"}},
        {"one byte changed is no mirror", CprOfImage(code + "x" + code.substr(1, kBank - 1)), {}},
        {"the same CRC32 is no mirror", CprOfImage(sameCrc), {}},
        {"a mirror read across records of odd sizes",
         acrossRecords,
         {"banks that repeat an earlier bank byte for byte (mirrors): bank 2 repeats bank 0"}},
        {"only padding",
         CprOfImage(banksOf('\xFF', 2)),
         {"trailing banks that hold only 0x00 or only 0xFF (padding): banks 0\u20131"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.file);
        SummaryReport report;
        bool hasWarnings = false;
        ASSERT_EQ(InspectCpr(in, report, hasWarnings), ConversionResult::Done);
        std::vector<std::string> notes;
        for (const CprWarningFacts& note : report.Kept().notes) {
            if (note.kind == CprWarning::Padding || note.kind == CprWarning::Mirror)
                notes.push_back(note.message);
        }
        EXPECT_EQ(notes, c.notes);
    }
}

// Every run of mirrored banks is named, longest first, then by bank: an
// over-dump's repeat of the whole program comes before a stray repeat.
TEST(BankNotes, EveryMirrorRunLongestFirst)
{
    constexpr std::size_t kBank = CPR_BLOCK_SIZE;
    const std::string code = Pattern(24 * kBank);
    const auto banks = [&code](std::size_t first, std::size_t count) {
        return code.substr(first * kBank, count * kBank);
    };
    const std::string prefix = "banks that repeat an earlier bank byte for byte (mirrors): ";
    const struct {
        const char* name;
        std::string image;
        std::string runs; // the note's list
        std::vector<MirrorRun> expected;
    } cases[] = {
        {"one run of 8",
         banks(0, 8) + banks(0, 8),
         "banks 8\u201315 repeat banks 0\u20137",
         {{8, 15, 0}}},
        // 32 banks whose last 8 repeat the first 8, with a stray repeat before.
        {"an over-dump with a stray repeat before its run",
         banks(0, 19) + banks(11, 1) + banks(20, 4) + banks(0, 8),
         "banks 24\u201331 repeat banks 0\u20137; bank 19 repeats bank 11",
         {{24, 31, 0}, {19, 19, 11}}},
        {"two runs of equal length",
         banks(0, 4) + banks(2, 2) + banks(0, 2),
         "banks 4\u20135 repeat banks 2\u20133; banks 6\u20137 repeat banks 0\u20131",
         {{4, 5, 2}, {6, 7, 0}}},
        // Bank 4 repeats bank 3 as well, but is named after the first of the two.
        {"a bank that repeats one of two identical banks",
         banks(0, 3) + banks(1, 1) + banks(1, 1),
         "bank 3 repeats bank 1; bank 4 repeats bank 1",
         {{3, 3, 1}, {4, 4, 1}}},
        // A run repeats banks before it, never banks of its own.
        {"one bank four times",
         banks(0, 1) + banks(0, 1) + banks(0, 1) + banks(0, 1) + banks(1, 1),
         "banks 2\u20133 repeat banks 0\u20131; bank 1 repeats bank 0",
         {{2, 3, 0}, {1, 1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(CprOfImage(c.image));
        SummaryReport report;
        bool hasWarnings = false;
        ASSERT_EQ(InspectCpr(in, report, hasWarnings), ConversionResult::Done);
        const CprSummary& summary = report.Kept();
        const auto mirror =
            std::find_if(summary.notes.begin(), summary.notes.end(),
                         [](const auto& n) { return n.kind == CprWarning::Mirror; });
        ASSERT_NE(mirror, summary.notes.end());
        EXPECT_EQ(mirror->message, prefix + c.runs);
        EXPECT_EQ(mirror->count, static_cast<std::int64_t>(c.expected.size()));
        ASSERT_EQ(summary.mirrorRuns.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(summary.mirrorRuns[i].first, c.expected[i].first) << i;
            EXPECT_EQ(summary.mirrorRuns[i].last, c.expected[i].last) << i;
            EXPECT_EQ(summary.mirrorRuns[i].sourceFirst, c.expected[i].sourceFirst) << i;
        }
    }
}

// A file with no sign of a CPR is a BIN image to InspectCartridge: the
// readers are judged against the file as it stands, each by its own model,
// and what its banks hold are notes, never warnings.
TEST(BinImages, ReadersAreJudgedAgainstTheFileItself)
{
    constexpr std::size_t kBank = CPR_BLOCK_SIZE;
    const std::string code = Pattern(3 * kBank);
    const struct {
        const char* name;
        std::string file;
        // mame caprice32 libretro-cap32 cpcec arnold cpccore 1984 cpcsyntaxerror
        std::string verdicts;
        std::set<std::string> notes;
    } cases[] = {
        {"whole banks", code, "same refuses refuses same refuses refuses refuses same", {}},
        // CPCEC takes a file that begins with an upper case letter for
        // another format.
        {"whole banks from an upper case letter",
         "X" + code.substr(1),
         "same refuses refuses refuses refuses refuses refuses same",
         {}},
        {"a last bank cut short",
         code.substr(0, 40000),
         "refuses refuses refuses refuses refuses refuses refuses refuses",
         {}},
        // CPCSyntaxError and CPCEC take a raw image of 512 KiB at most.
        {"33 whole banks",
         Pattern(33 * kBank),
         "same refuses refuses refuses refuses refuses refuses refuses",
         {}},
        {"a mirror and padding",
         code + code.substr(0, kBank) + std::string(kBank, '\xFF'),
         "same refuses refuses same refuses refuses refuses same",
         {"mirror", "padding"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.file);
        SummaryReport report;
        bool hasWarnings = true;
        ASSERT_EQ(InspectCartridge(in, report, hasWarnings), ConversionResult::Done);
        const CprSummary& summary = report.Kept();
        EXPECT_EQ(summary.form, ImageLayout::Bin);
        EXPECT_FALSE(hasWarnings);
        EXPECT_TRUE(summary.warnings.empty());
        EXPECT_EQ(summary.binBytes, c.file.size());
        EXPECT_EQ(summary.image.size, c.file.size());
        EXPECT_EQ(summary.image.crc32, Crc32::Of(c.file.data(), c.file.size()));
        std::vector<std::string> verdicts;
        for (const ReaderVerdict& verdict : summary.verdicts) {
            verdicts.push_back(VerdictText(verdict));
            EXPECT_FALSE(verdict.text.empty()) << verdict.reader;
        }
        EXPECT_EQ(Joined(verdicts), c.verdicts);
        std::set<std::string> notes;
        for (const CprWarningFacts& note : summary.notes)
            notes.insert(CprWarningKey(note.kind));
        EXPECT_EQ(notes, c.notes);
    }
    // The same bytes given as a CPR are what InspectCpr reads.
    std::istringstream in(code);
    SummaryReport report;
    bool hasWarnings = false;
    ASSERT_EQ(InspectCpr(in, report, hasWarnings), ConversionResult::Done);
    EXPECT_EQ(report.Kept().form, ImageLayout::Cpr);
    EXPECT_TRUE(hasWarnings);
}

// Either sign of a CPR, "RIFF" first or "AMS!" at byte 8, makes a file a
// CPR to read, however damaged; an empty file is read as a CPR too.
TEST(BinImages, AnySignOfACprMakesACpr)
{
    const std::string code = Pattern(kBlock);
    const struct {
        const char* name;
        std::string file;
        ImageLayout form;
    } cases[] = {
        {"RIFF first, another form type", "RIFF" + code.substr(4, 4) + "WAVE" + code.substr(12),
         ImageLayout::Cpr},
        {"AMS! at byte 8 only", code.substr(0, 8) + "AMS!" + code.substr(12), ImageLayout::Cpr},
        {"RIFF cut short", "RIF", ImageLayout::Bin},
        {"one byte", "R", ImageLayout::Bin},
        {"empty", "", ImageLayout::Cpr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.file);
        SummaryReport report;
        bool hasWarnings = false;
        ASSERT_EQ(InspectCartridge(in, report, hasWarnings), ConversionResult::Done);
        EXPECT_EQ(report.Kept().form, c.form);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ReaderModels, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// The bytes a reading puts in its banks, read from the file it was made of.
std::string BanksOf(const ReaderLoad& load, const std::string& file)
{
    std::string image;
    const BankContents empty;
    for (const auto& bank : load.banks) {
        for (const BankPiece& piece : (bank ? *bank : empty).Whole(0)) {
            image += piece.fileOffset < 0
                         ? std::string(piece.length, static_cast<char>(piece.value))
                         : file.substr(static_cast<std::size_t>(piece.fileOffset), piece.length);
        }
    }
    return image;
}

// The data of a canonical CPR's chunks, end to end.
std::string ChunkData(const std::string& cpr)
{
    std::string data;
    for (std::size_t at = 12; at + 8 <= cpr.size(); at += 8 + kBlock) {
        EXPECT_EQ(cpr.substr(at, 4), BlockId((at - 12) / (8 + kBlock)));
        EXPECT_EQ(cpr.substr(at + 4, 4), Le32(kBlock));
        data += cpr.substr(at + 8, kBlock);
    }
    return data;
}

// Writes the fix of `file` and checks that every reader loads it alike, as
// the kept reading's banks.
void ExpectCleanFix(const std::string& file, FixReading reading)
{
    std::istringstream in(file);
    const FixPlan plan = PlanFix(in, reading);
    ASSERT_EQ(plan.outcome, ConversionResult::Done);
    ASSERT_EQ(plan.refusal, "");
    std::ostringstream out;
    ASSERT_EQ(WriteFix(in, plan, out), ConversionResult::Done);
    const std::string fixed = out.str();
    EXPECT_EQ(fixed.substr(0, 12),
              "RIFF" + Le32(static_cast<std::uint32_t>(fixed.size() - 8)) + "AMS!");
    EXPECT_TRUE(ChunkData(fixed) == BanksOf(plan.kept, file));

    std::istringstream fixedIn(fixed);
    SummaryReport report;
    bool hasWarnings = true;
    ASSERT_EQ(InspectCpr(fixedIn, report, hasWarnings), ConversionResult::Done);
    EXPECT_FALSE(hasWarnings);
    // Padding and mirrors are what the banks hold, which fix keeps as it is.
    for (const CprWarningFacts& note : report.Kept().notes)
        EXPECT_TRUE(note.kind == CprWarning::Padding || note.kind == CprWarning::Mirror)
            << note.message;
    for (const ReaderVerdict& verdict : report.Kept().verdicts)
        EXPECT_EQ(verdict.result, VerdictResult::Same) << verdict.reader << ": " << verdict.text;
}

// The verdicts alone, without the hashes, are those of the whole report.
TEST_P(ReaderModels, VerdictsAloneAreThoseOfTheWholeReport)
{
    const ModelCase& c = GetParam();
    SummaryReport full, alone;
    bool fullWarns = false, aloneWarns = true;
    std::istringstream in(c.file), again(c.file);
    ASSERT_EQ(InspectCpr(in, full, fullWarns), ConversionResult::Done);
    ASSERT_EQ(InspectCpr(again, alone, aloneWarns, InspectDepth::Verdicts), ConversionResult::Done);
    EXPECT_EQ(aloneWarns, fullWarns);
    ASSERT_EQ(alone.Kept().verdicts.size(), full.Kept().verdicts.size());
    for (std::size_t i = 0; i < full.Kept().verdicts.size(); ++i)
        EXPECT_EQ(alone.Kept().verdicts[i].text, full.Kept().verdicts[i].text);
    ASSERT_EQ(alone.Kept().warnings.size(), full.Kept().warnings.size());
    for (std::size_t i = 0; i < full.Kept().warnings.size(); ++i)
        EXPECT_EQ(alone.Kept().warnings[i].message, full.Kept().warnings[i].message);
    EXPECT_TRUE(alone.Kept().image.sha1.empty()); // nothing hashed
}

TEST_P(ReaderModels, FixWritesWhatEveryReaderLoadsAlike)
{
    const ModelCase& c = GetParam();
    std::istringstream in(c.file);
    const FixPlan plan = PlanFix(in, FixReading::Unchosen);
    ASSERT_EQ(plan.outcome, ConversionResult::Done);
    if (c.fix == "writes") {
        ExpectCleanFix(c.file, FixReading::Unchosen);
    } else if (c.fix == "wraps") {
        ASSERT_EQ(plan.refusal, "");
        ASSERT_FALSE(plan.changes.empty());
        EXPECT_NE(plan.changes[0].find("BIN image"), std::string::npos) << plan.changes[0];
        std::ostringstream out;
        ASSERT_EQ(WriteFix(in, plan, out), ConversionResult::Done);
        std::istringstream bin(c.file);
        std::ostringstream wrapped;
        ASSERT_EQ(ConvertBinToCpr(bin, wrapped, false), ConversionResult::Done);
        EXPECT_TRUE(out.str() == wrapped.str());
    } else if (c.fix.rfind("asks", 0) == 0) {
        EXPECT_NE(plan.refusal.find("--by-id or --by-order"), std::string::npos) << plan.refusal;
        for (const FixReading reading : {FixReading::ById, FixReading::ByOrder}) {
            const bool refused =
                c.fix == (reading == FixReading::ById ? "asks, by order only" : "asks, by id only");
            if (!refused) {
                ExpectCleanFix(c.file, reading);
                continue;
            }
            std::istringstream again(c.file);
            EXPECT_NE(PlanFix(again, reading).refusal, "");
        }
    } else {
        EXPECT_NE(plan.refusal, "");
        EXPECT_EQ(plan.refusal.find("--by-id"), std::string::npos) << plan.refusal;
    }
}

} // namespace

// Runs of banks, a run from the last tracked bank on told as such.
TEST(BankRanges, RunsOfConsecutiveBanks)
{
    const struct {
        std::vector<std::int64_t> banks;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{3}, "3"},
        {{1, 2, 3}, "1-3"},
        {{1, 3}, "1, 3"},
        {{0, 2, 3, 4, 7}, "0, 2-4, 7"},
        {{5, kTrackedBanks}, "5, 256 on"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BankRanges(c.banks), c.text);
}

// A piece laid over a bank replaces what it covers and leaves the rest,
// whatever the order the pieces come in.
TEST(BankContents, APieceReplacesWhatItCovers)
{
    BankContents bank;
    bank.Put({8000, 100, 1000, 0, 1});
    bank.Put({0, 100, 5000, 0, 2});
    bank.Put({8050, 100, 9000, 0, 3});
    const struct {
        std::uint32_t at, length;
        std::int64_t fileOffset;
    } expected[] = {{0, 100, 5000},
                    {100, 7900, -1},
                    {8000, 50, 1000},
                    {8050, 100, 9000},
                    {8150, static_cast<std::uint32_t>(kBlock) - 8150, -1}};
    const std::vector<BankPiece> whole = bank.Whole(0xFF);
    ASSERT_EQ(whole.size(), std::size(expected));
    for (std::size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(whole[i].at, expected[i].at);
        EXPECT_EQ(whole[i].length, expected[i].length);
        EXPECT_EQ(whole[i].fileOffset, expected[i].fileOffset);
        if (expected[i].fileOffset < 0) {
            EXPECT_EQ(whole[i].value, 0xFF);
        }
    }
}
