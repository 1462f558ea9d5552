// rasm's symbol records, counted as a chunk's data arrives in pieces of any
// size: each ended by ';' or by the chunk's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inspect/report/symbol_chunk.h"

using namespace banksmith;

namespace {

// One case: the chunk's raw data, the text Counts() should give, and the records the callback
// should receive, in order.
struct RecordsCase {
    const char* what;
    std::string data;
    // Labels, breakpoints and comments are always named here, while aliases and other records
    // appear only in the cases that have one.
    std::string counts;
    std::vector<std::string> records;
};

TEST(SymbolRecords, CountsEachRecordByItsKind)
{
    const RecordsCase cases[] = {
        {"each ended by ';'",
         "label a 0 0;brk 1 0;comz 2 0 a b;",
         "1 label, 1 breakpoint, 1 comment",
         {"label a 0 0", "brk 1 0", "comz 2 0 a b"}},
        {"the last without its ';'",
         "label a 0 0;romlabel b 1 1",
         "2 labels, 0 breakpoints, 0 comments",
         {"label a 0 0", "romlabel b 1 1"}},
        {"one record and no ';'",
         "alias x 3",
         "0 labels, 0 breakpoints, 0 comments, 1 alias",
         {"alias x 3"}},
        {"empty records are none",
         ";;rombrk 4 1;;",
         "0 labels, 1 breakpoint, 0 comments",
         {"rombrk 4 1"}},
        {"a kind ended by a zero byte",
         std::string("acebreak\0 5;what 6", 18),
         "0 labels, 1 breakpoint, 0 comments, 1 other record",
         {std::string("acebreak\0 5", 11), "what 6"}},
        {"nothing", "", "0 labels, 0 breakpoints, 0 comments", {}},
    };
    for (const RecordsCase& c : cases) {
        // Whole, and a byte at a time: a record may span the pieces.
        for (const std::size_t piece : {c.data.size(), std::size_t{1}}) {
            std::vector<std::string> taken;
            // Only `records` has a callback; `counted` has none, so the counts are checked both
            // with and without records being handed out.
            SymbolRecords records([&taken](const std::string& record) { taken.push_back(record); });
            SymbolRecords counted;
            // For the empty case the piece size is 0, but the loop never runs because `at < 0` is
            // false.
            for (std::size_t at = 0; at < c.data.size(); at += piece) {
                const std::size_t size = std::min(piece, c.data.size() - at);
                records.Update(c.data.data() + at, size);
                counted.Update(c.data.data() + at, size);
            }
            // Finish ends a last record that has no ';', so "romlabel b 1 1" reaches `taken` only
            // here.
            records.Finish();
            counted.Finish();
            EXPECT_EQ(taken, c.records) << c.what << ", pieces of " << piece;
            EXPECT_EQ(records.Counts(), c.counts) << c.what << ", pieces of " << piece;
            EXPECT_EQ(counted.Counts(), c.counts) << c.what << ", pieces of " << piece;
        }
    }
}

} // namespace
