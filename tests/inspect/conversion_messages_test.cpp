/*
 * Checks the text ConversionMessage returns for every outcome in both conversion directions. A
 * failure names the bin or cpr file by which one is the source, the destination alike in both
 * directions, and Done yields a null pointer rather than an empty string.
 */
#include "inspect/messages/conversion_messages.h"

#include <gtest/gtest.h>

#include <string>

using banksmith::ConversionResult;

// Every outcome but Done speaks, in the words of its direction; a failure
// that fell through to no message would look like success to the user.
TEST(ConversionMessages, EachFailureHasItsTextInEachDirection)
{
    // One outcome with the exact words expected for it in each direction; only the outcomes about
    // the source file differ between the two.
    struct Case {
        ConversionResult outcome;
        const char* binToCpr;
        const char* cprToBin;
    };
    const Case cases[] = {
        {ConversionResult::InputOpenFailed, "Failed to open bin file", "Failed to open cpr file"},
        {ConversionResult::OutputOpenFailed, "Failed to open destination file",
         "Failed to open destination file"},
        {ConversionResult::SameFile, "Source and destination are the same file",
         "Source and destination are the same file"},
        {ConversionResult::ReadFailed, "Failed to read bin file", "Failed to read cpr file"},
        {ConversionResult::WriteFailed, "Failed to write destination file",
         "Failed to write destination file"},
        {ConversionResult::InputTooLarge, "The bin file is too large", "The cpr file is too large"},
    };
    for (const Case& c : cases) {
        const char* binToCpr = ConversionMessage(c.outcome, ConversionDirection::BinToCpr);
        const char* cprToBin = ConversionMessage(c.outcome, ConversionDirection::CprToBin);
        // Checked for null first because building a std::string from a null pointer is undefined;
        // ASSERT stops at the first missing message, and the streamed number tells which outcome
        // it was.
        ASSERT_NE(binToCpr, nullptr) << static_cast<int>(c.outcome);
        ASSERT_NE(cprToBin, nullptr) << static_cast<int>(c.outcome);
        EXPECT_EQ(std::string(binToCpr), c.binToCpr);
        EXPECT_EQ(std::string(cprToBin), c.cprToBin);
    }
}

TEST(ConversionMessages, DoneShowsNothing)
{
    EXPECT_EQ(ConversionMessage(ConversionResult::Done, ConversionDirection::BinToCpr), nullptr);
    EXPECT_EQ(ConversionMessage(ConversionResult::Done, ConversionDirection::CprToBin), nullptr);
}
