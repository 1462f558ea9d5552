/*
 * Builds the note a conversion adds when its input's class is not the kind the direction reads,
 * choosing the wording from the direction and the class. An empty string means no note.
 */
#include "inspect/messages/other_kind_note.h"

std::string OtherKindNote(ConversionDirection direction, const banksmith::FileClass& file)
{
    using banksmith::FileKind;
    const std::string looks = "looks like " + banksmith::FileClassText(file);
    // Reading as CPR, only an empty or BIN-looking input gets a note; every other class returns
    // empty.
    if (direction == ConversionDirection::CprToBin) {
        if (file.kind == FileKind::Empty)
            return "is " + banksmith::FileClassText(file) + ", not a CPR: the BIN written is empty";
        if (file.kind == FileKind::Bin)
            return looks + ", not a CPR: its bytes were read as chunks; to wrap it in a CPR, use "
                           "bin2cpr";
        return "";
    }
    if (!file.IsCpr())
        return "";
    const std::string wrapped = ", not a BIN image: it was wrapped whole in a new CPR; ";
    // Checked before Damaged, so an extended file always gets the extract hint.
    if (file.IsExtended())
        return looks + wrapped + "to take out its pages, use extract";
    if (file.kind == FileKind::Damaged)
        return looks + wrapped + "to take out its banks, use cpr2bin, or fix to mend it";
    return looks + wrapped + "to take out its banks, use cpr2bin";
}
