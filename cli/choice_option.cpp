/*
 * Keeps a process-wide map from each CLI11 option to the words it accepts, so that the check CLI11
 * applies and the words the completion scripts offer come from one call. TakeOneOf attaches an
 * IsMember check and records the words; WordsOffered reads them back.
 */
#include "cli/choice_option.h"

#include <CLI/CLI.hpp>

#include <map>
#include <utility>

namespace banksmith::cli {

namespace {

// The program declares its options once and keeps them while it runs.
std::map<const CLI::Option*, std::vector<std::string>>& Offered()
{
    // Keyed by the option's address and built on first use.
    static std::map<const CLI::Option*, std::vector<std::string>> offered;
    return offered;
}

} // namespace

CLI::Option* OfferWords(CLI::Option* option, std::vector<std::string> words)
{
    // Calling this again for the same option replaces its words.
    Offered()[option] = std::move(words);
    return option;
}

CLI::Option* TakeOneOf(CLI::Option* option, const std::vector<std::string>& words, bool anyCase)
{
    if (anyCase)
        option->check(CLI::IsMember(words, CLI::ignore_case));
    else
        option->check(CLI::IsMember(words));
    return OfferWords(option, words);
}

std::vector<std::string> WordsOffered(const CLI::Option& option)
{
    const auto found = Offered().find(&option);
    return found == Offered().end() ? std::vector<std::string>{} : found->second;
}

} // namespace banksmith::cli
