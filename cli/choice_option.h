// An option whose value is a word of one of the library's vocabularies:
// CLI11 checks the value against its words, and the completion scripts
// offer them, each from the one table.
#pragma once

#include <string>
#include <vector>

#include "inspect/choices/vocabulary.h"

namespace CLI {
class Option;
}

namespace banksmith::cli {

// Keeps `words` as what the completion scripts offer for `option`.
CLI::Option* OfferWords(CLI::Option* option, std::vector<std::string> words);

// Takes only one of `words` (in any case with `anyCase`, passed on as the
// word is written), and offers them.
CLI::Option* TakeOneOf(CLI::Option* option, const std::vector<std::string>& words,
                       bool anyCase = false);

template <typename Entry>
CLI::Option* TakeOneOf(CLI::Option* option, const Vocabulary<Entry>& vocabulary)
{
    return TakeOneOf(option, vocabulary.Names(), vocabulary.AnyCase());
}

// The words `option` offers, as OfferWords kept them; empty for another.
std::vector<std::string> WordsOffered(const CLI::Option& option);

// "a, its help; b, its help" of a vocabulary, for an option's help.
template <typename Entry>
std::string WordsWithHelp(const Vocabulary<Entry>& vocabulary, const char* between = ", ")
{
    std::string text;
    for (const Entry& entry : vocabulary)
        text += (text.empty() ? "" : "; ") + std::string(entry.name) + between + entry.help;
    return text;
}

} // namespace banksmith::cli
