/*
 * Matches a user's word against a choice name and joins names into readable text.
 */
#include "inspect/choices/vocabulary.h"

#include <cctype>
#include <cstring>

namespace banksmith {

bool SameWord(const std::string& word, const char* name, bool anyCase)
{
    // Lengths are compared first. Characters go through unsigned char because toupper is undefined
    // for other negative values.
    if (word.size() != std::strlen(name))
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const auto a = static_cast<unsigned char>(word[i]);
        const auto b = static_cast<unsigned char>(name[i]);
        if (anyCase ? std::toupper(a) != std::toupper(b) : a != b)
            return false;
    }
    return true;
}

std::string NamesText(const std::vector<std::string>& names, const char* last)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? last : ", ") + names[i];
    return text;
}

} // namespace banksmith
