// What bin2cpr and cpr2bin say of an input of the other kind, which they
// convert as asked all the same.
#pragma once

#include <string>

#include "core/file_kind.h"
#include "inspect/messages/conversion_messages.h"

// What a conversion whose input is of the other kind says of it, after the
// file's name: "looks like a BIN image, not a CPR: ...", and the command that
// fits. Empty where the input is of the kind the direction reads. The bytes
// written stay those of the conversion asked for.
std::string OtherKindNote(ConversionDirection direction, const banksmith::FileClass& file);
