// The warning that each outcome of a conversion gives the user. Portable:
// the texts are fixed English whatever the system's language.
#pragma once

#include "core/cartridge_image.h"

enum class ConversionDirection { BinToCpr, CprToBin };

// The message for outcome, or null for Done, which shows none.
const char* ConversionMessage(banksmith::ConversionResult outcome, ConversionDirection direction);
