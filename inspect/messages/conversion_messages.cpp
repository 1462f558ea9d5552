/*
 * Maps each conversion outcome to the fixed English warning shown to the user. Where the message
 * concerns the input, the direction picks "bin" or "cpr" to name it, and Done yields null.
 */
#include "inspect/messages/conversion_messages.h"

using banksmith::ConversionResult;

const char* ConversionMessage(ConversionResult outcome, ConversionDirection direction)
{
    const bool fromBin = direction == ConversionDirection::BinToCpr;
    switch (outcome) {
    case ConversionResult::Done: return nullptr;
    case ConversionResult::InputOpenFailed:
        return fromBin ? "Failed to open bin file" : "Failed to open cpr file";
    case ConversionResult::OutputOpenFailed: return "Failed to open destination file";
    case ConversionResult::SameFile: return "Source and destination are the same file";
    case ConversionResult::ReadFailed:
        return fromBin ? "Failed to read bin file" : "Failed to read cpr file";
    case ConversionResult::WriteFailed: return "Failed to write destination file";
    case ConversionResult::InputTooLarge:
        // Only a BIN image can be too large for the CPR layout.
        return fromBin ? "The bin file is too large" : "The cpr file is too large";
    }
    // Reached only for a value outside the listed cases, such as one cast from an integer, because
    // every listed case returns inside the switch.
    return "Conversion failed";
}
