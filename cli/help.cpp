/*
 * Turns CLI11's view of the command line into the program's own wording, for three readers: the
 * --help text built by Formatter, the usage errors rewritten by UsageErrorMessage and
 * CommandNotGiven, and the roff parts of the man page built by ManPageParts. The --help text and
 * the man page take an option's value and help from the same ShownValue, ShownOperand and
 * OptionHelp, so the two describe each option alike. Every help line fits in kWidth columns
 * through Wrapped, with option help starting at kHelpIndent's column. Usage errors are chosen by
 * the dynamic type of the ParseError and by the option whose name the parser's message contains.
 */
#include "cli/help.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "cli/choice_option.h"
#include "cli/command.h"
#include "cli/exit_status.h"

namespace banksmith::cli {

namespace {

// The column count that every wrapped help line fits within.
constexpr std::size_t kWidth = 80;
// Where the help of an option begins, past its name and value.
const std::string kHelpIndent(30, ' ');

// The separator goes only between words, so no words give an empty string and one word comes back
// alone.
std::string Joined(const std::vector<std::string>& words, const std::string& separator)
{
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : separator) + word;
    return joined;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // rfind from position 0 can only match at the start, so the text is not searched past it.
    return text.rfind(prefix, 0) == 0;
}

// "a, b or c".
std::string Listed(const std::vector<std::string>& words)
{
    // With no words the result is empty, and with one it is that word.
    if (words.size() < 2)
        return Joined(words, "");
    // For {"a","b","c"}, the first two are joined as "a, b" and then " or c" is appended.
    const std::vector<std::string> most(words.begin(), words.end() - 1);
    return Joined(most, ", ") + " or " + words.back();
}

// The name CLI11 gives a value before the checks it appends (":{a,b}").
std::string BaseTypeName(const CLI::Option& option)
{
    const std::string typeName = option.get_type_name();
    // With no ':' in the name, find gives npos and the whole name is kept.
    return typeName.substr(0, typeName.find(':'));
}

// A flag takes none.
bool TakesValue(const CLI::Option& option)
{
    return option.get_expected_max() != 0;
}

bool TakesAnyNumber(const CLI::Option& option)
{
    // CLI11 gives this maximum to an option that takes an unbounded number of values.
    return option.get_expected_max() >= CLI::detail::expected_max_vector_size;
}

// What follows an option's name in the help: "N", "FORMAT (default
// standard)", "a|b" for a set with no name of its own; nothing for a flag.
std::string ShownValue(const CLI::Option& option)
{
    // Option text set on the option replaces everything else, the default included.
    if (!option.get_option_text().empty())
        return option.get_option_text();
    if (!TakesValue(option))
        return "";
    std::string shown = BaseTypeName(option);
    const std::vector<std::string> values = WordsOffered(option);
    // CLI11's generic TEXT, or no name at all, gives way to the set's values, as in "a|b".
    if ((shown.empty() || shown == "TEXT") && !values.empty())
        shown = Joined(values, "|");
    if (!option.get_default_str().empty())
        shown += " (default " + option.get_default_str() + ")";
    return shown;
}

// How the help and the errors name an operand: "FILE...", "FILE FILE",
// "bash|zsh|fish".
std::string ShownOperand(const CLI::Option& operand)
{
    if (!operand.get_option_text().empty())
        return operand.get_option_text();
    std::string shown = BaseTypeName(operand);
    const std::vector<std::string> values = WordsOffered(operand);
    if ((shown.empty() || shown == "TEXT") && !values.empty())
        shown = Joined(values, "|");
    // An operand that takes any number is shown with "...", as in "FILE...".
    return TakesAnyNumber(operand) ? shown + "..." : shown;
}

// "-o, --output-dir".
std::string OptionNames(const CLI::Option& option)
{
    std::vector<std::string> names;
    for (const std::string& name : option.get_snames())
        names.push_back("-" + name);
    for (const std::string& name : option.get_lnames())
        names.push_back("--" + name);
    return Joined(names, ", ");
}

bool NamesWord(const std::string& text, const std::string& word)
{
    // Letters, digits and hyphens count as part of a word, so "bin" is not found in "binary" or in
    // "--bin".
    const auto isWordChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
    };
    // The search goes on from just past each occurrence that is not a whole word, so a later
    // whole-word one still counts.
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at == 0 || !isWordChar(text[at - 1])) &&
            (end == text.size() || !isWordChar(text[end])))
            return true;
    }
    return false;
}

// The option's help, and the values of its set where the help does not name
// them all.
std::string OptionHelp(const CLI::Option& option)
{
    std::string help = option.get_description();
    const std::vector<std::string> values = WordsOffered(option);
    // An operand whose shown name is already the list of its values, such as "bash|zsh|fish",
    // needs no list after its help.
    const bool shownByName =
        option.get_positional() && ShownOperand(option).find('|') != std::string::npos;
    const bool allNamed = std::all_of(values.begin(), values.end(), [&](const std::string& value) {
        return NamesWord(help, value);
    });
    // The values are appended only when the option has a set, it is not shown by name, and the
    // help leaves at least one value unnamed.
    if (!values.empty() && !shownByName && !allNamed)
        help += "; one of: " + Joined(values, ", ");
    return help;
}

std::string ExitStatusHelp()
{
    std::string text = "Exit status:\n";
    for (const ExitStatusMeaning& entry : kExitStatusMeanings) {
        std::string number = std::to_string(entry.status);
        // Two spaces and a number padded to three columns place the meaning at column 5, the same
        // column as the five-space indent of its later lines.
        number.resize(3, ' ');
        text += "  " + number + Wrapped(entry.meaning, kWidth, "     ") + "\n";
    }
    return text + Wrapped(kExitStatusNote, kWidth, "") + "\n";
}

// Keeps a reference to the command, which must outlive the formatter, and calls positionals
// "Arguments" in the help.
class Formatter : public CLI::Formatter {
public:
    explicit Formatter(const Command& command) : command_(command)
    {
        label("Positionals", "Arguments");
    }

    std::string make_description(const CLI::App* app) const override
    {
        return Wrapped(app->get_description(), kWidth, "") + "\n";
    }

    std::string make_usage(const CLI::App*, std::string) const override
    {
        // CLI11's own usage line is ignored in favour of the command's written one.
        return std::string("Usage: ") + command_.usage + "\n";
    }

    std::string make_option(const CLI::Option* option, bool isOperand) const override
    {
        std::string left = "  ";
        if (isOperand) {
            left += ShownOperand(*option);
        } else {
            left += OptionNames(*option);
            const std::string value = ShownValue(*option);
            if (!value.empty())
                left += " " + value;
        }
        // A left part of up to 28 columns is padded to column 30, so at least two spaces precede
        // the help. A longer one puts the help on the next line at column 30.
        left += left.size() + 1 < kHelpIndent.size()
                    ? std::string(kHelpIndent.size() - left.size(), ' ')
                    : "\n" + kHelpIndent;
        return left + Wrapped(OptionHelp(*option), kWidth, kHelpIndent) + "\n";
    }

    std::string make_subcommand(const CLI::App* command) const override
    {
        std::string left = "  " + command->get_name();
        // At least one space follows the name, so a name longer than the indent pushes its
        // description to the right on the same line.
        left.resize(std::max(left.size() + 1, kHelpIndent.size()), ' ');
        return left + Wrapped(command->get_description(), kWidth, kHelpIndent) + "\n";
    }

    std::string make_footer(const CLI::App*) const override { return ExitStatusHelp(); }

private:
    const Command& command_;
};

// The option or operand of `app` that a parser's message is about.
const CLI::Option* OptionNamed(const CLI::App& app, const std::string& message)
{
    const CLI::Option* found = nullptr;
    for (const CLI::Option* option : app.get_options()) {
        const std::string name = option->get_name();
        // When the message contains more than one option's name as a whole word, the longest name
        // is taken. With none, the result is null.
        if (NamesWord(message, name) &&
            (found == nullptr || name.size() > found->get_name().size()))
            found = option;
    }
    return found;
}

std::string Who(const CLI::Option& option)
{
    // An operand is named as in the help ("FILE..."), an option by its name.
    return option.get_positional() ? ShownOperand(option) : option.get_name();
}

std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

// The words after "NAME: " of the parser's message.
std::string Detail(const std::string& message, const CLI::Option& option)
{
    const std::string prefix = option.get_name() + ": ";
    // A message without the "NAME: " prefix is kept whole.
    return StartsWith(message, prefix) ? message.substr(prefix.size()) : message;
}

std::string ValidationMessage(const CLI::Option& option, const std::string& message)
{
    const std::string detail = Detail(message, option);
    const std::vector<std::string> values = WordsOffered(option);
    // CLI11's set check writes the given value before " not in {", as in "x not in {a,b,c}", which
    // becomes "'x' is not one of a, b or c". With one value it becomes "'x' is not a".
    const std::size_t notIn = detail.find(" not in {");
    if (!values.empty() && notIn != std::string::npos) {
        const std::string given =
            Quote(detail.substr(0, notIn)) + " is not " +
            (values.size() == 1 ? values.front() : "one of " + Listed(values));
        // Operands get no name prefix, since the message quotes the value given.
        return option.get_positional() ? given : option.get_name() + ": " + given;
    }
    // The program's own checks say what they want in words.
    return option.get_positional() ? detail : option.get_name() + ": " + detail;
}

std::string CountMessage(const CLI::Option& option)
{
    if (!option.get_positional()) {
        const std::string value = ShownValue(option);
        // The " (default ...)" note is cut, so "N (default 4)" gives "--jobs needs a value: N" for
        // an option named --jobs.
        return option.get_name() + " needs a value: " + value.substr(0, value.find(" ("));
    }
    // More results than the operand's item maximum means too many; any other count mismatch is
    // reported as too few.
    const bool tooMany =
        static_cast<int>(option.results().size()) > option.get_items_expected_max();
    return std::string(tooMany ? "too many arguments" : "too few arguments") + ": expected " +
           ShownOperand(option);
}

} // namespace

std::string Wrapped(const std::string& text, std::size_t width, const std::string& indent)
{
    std::string wrapped;
    std::string line;
    // Reading words with >> collapses runs of spaces and line breaks to single spaces, and empty
    // text gives an empty result.
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        // Every line, the first included, counts the indent's width, since the caller puts the
        // first line at that column. The check on a non-empty line keeps a word wider than the
        // width from producing an empty line; such a word stands whole on its own line.
        if (!line.empty() && indent.size() + line.size() + 1 + word.size() > width) {
            wrapped += line;
            wrapped += "\n";
            wrapped += indent;
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return wrapped + line;
}

std::shared_ptr<CLI::FormatterBase> HelpFormatter(const Command& command)
{
    return std::make_shared<Formatter>(command);
}

std::string UsageErrorMessage(const CLI::App& app, const CLI::ParseError& error)
{
    std::string message = error.what();
    // Extra arguments and missing required ones are worded without looking for an option name in
    // the message. Every other error type needs the option that the message names.
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        const std::vector<std::string> extras = app.remaining();
        // A lone "-" is treated as an argument, not as an option.
        if (!extras.empty() && StartsWith(extras.front(), "-") && extras.front().size() > 1)
            return "unknown option " + Quote(extras.front());
        std::vector<std::string> quoted;
        quoted.reserve(extras.size());
        for (const std::string& extra : extras)
            quoted.push_back(Quote(extra));
        return (quoted.size() == 1 ? "unexpected argument " : "unexpected arguments ") +
               Joined(quoted, " ");
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        std::vector<std::string> missing;
        // Lists each required option or operand that was not given, in declaration order. If none
        // is found, the parser's message is kept.
        for (const CLI::Option* option : app.get_options())
            if (option->get_required() && option->count() == 0)
                missing.push_back(Who(*option));
        return missing.empty() ? message : "missing " + Joined(missing, " ");
    }
    const CLI::Option* option = OptionNamed(app, message);
    // When the message names no option, it is passed on as the parser wrote it.
    if (option == nullptr)
        return message;
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr)
        return ValidationMessage(*option, message);
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr)
        return CountMessage(*option);
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
        const std::size_t excludes = message.find(" excludes ");
        // " excludes " is ten characters long, so "--a excludes --b" becomes "--a and --b cannot
        // be given together".
        if (excludes != std::string::npos)
            return message.substr(0, excludes) + " and " + message.substr(excludes + 10) +
                   " cannot be given together";
    }
    // A conversion error on a flag means that a value was attached to it.
    if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr && !TakesValue(*option))
        return option->get_name() + " takes no value";
    return message;
}

std::string CommandNotGiven(const std::vector<std::string>& args,
                            const std::vector<const Command*>& commands)
{
    std::vector<std::string> names;
    names.reserve(commands.size());
    for (const Command* command : commands)
        names.push_back(command->name);
    const std::string list = Joined(names, ", ");
    // The checks run in order: no arguments, an option before any command, a known command, and
    // lastly an unknown word.
    if (args.empty())
        return "give a command: " + list;
    if (StartsWith(args.front(), "-"))
        return "unknown option " + Quote(args.front()) + "; give a command first: " + list;
    // The first argument is a command, so its own parse error is the one to report, and the empty
    // string tells the caller so.
    if (std::find(names.begin(), names.end(), args.front()) != names.end())
        return "";
    return "unknown command " + Quote(args.front()) + "; the commands: " + list;
}

namespace {

// Text as roff prints it: backslashes and hyphens escaped, and a line that
// would begin with a control character kept as text.
std::string Roff(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        // In roff, "\e" prints a backslash and "\-" a minus sign rather than a hyphen.
        if (c == '\\')
            escaped += "\\e";
        else if (c == '-')
            escaped += "\\-";
        else
            escaped += c;
    }
    // A line beginning with '.' or '\'' would be read as a request. The zero-width "\&" before it
    // keeps it as text.
    if (!escaped.empty() && (escaped[0] == '.' || escaped[0] == '\''))
        escaped = "\\&" + escaped;
    return escaped;
}

std::string Bold(const std::string& text)
{
    // "\fB" switches to bold and "\fR" back to roman.
    return "\\fB" + Roff(text) + "\\fR";
}

std::string Italic(const std::string& text)
{
    return "\\fI" + Roff(text) + "\\fR";
}

// A word of a usage line: options and literal words bold, what the user
// names (FILE, BANK=FILE) in italics, brackets and "..." as they are.
std::string RoffUsageWord(const std::string& word)
{
    // Leading '[' or '(' and trailing ']', ')' or '.' are peeled off and kept unstyled, so
    // "[FILE...]" becomes "[", FILE in italics, and "...]".
    std::size_t begin = 0;
    while (begin < word.size() && (word[begin] == '[' || word[begin] == '('))
        ++begin;
    std::size_t end = word.size();
    while (end > begin && (word[end - 1] == ']' || word[end - 1] == ')' || word[end - 1] == '.'))
        --end;
    const std::string core = word.substr(begin, end - begin);
    std::string shown;
    std::size_t from = 0;
    // The core is styled one '|'-separated part at a time; the bars are kept, and the loop ends
    // once `from` passes the core's end. An empty core adds nothing.
    while (from <= core.size() && !core.empty()) {
        const std::size_t bar = std::min(core.find('|', from), core.size());
        const std::string part = core.substr(from, bar - from);
        // A part with any capital letter is something the user names and goes in italics, unless
        // it begins with '-'. So "BANK=FILE" is italic and "--help" is bold.
        const bool named = std::any_of(part.begin(), part.end(), [](char c) {
            return std::isupper(static_cast<unsigned char>(c));
        });
        if (!part.empty())
            shown += named && !StartsWith(part, "-") ? Italic(part) : Bold(part);
        if (bar < core.size())
            shown += "|";
        from = bar + 1;
    }
    return word.substr(0, begin) + shown + word.substr(end);
}

std::string RoffUsageLine(const std::string& line)
{
    std::istringstream words(line);
    std::string word;
    std::string shown;
    // Each whitespace-separated word is styled alone, and the words are rejoined with single
    // spaces.
    while (words >> word)
        shown += (shown.empty() ? "" : " ") + RoffUsageWord(word);
    return shown;
}

std::string Begin(const std::string& part)
{
    // A roff comment line that marks where a part begins.
    return ".\\\" BEGIN written by 'banksmith-cli --man': " + part + "\n";
}

std::string End(const std::string& part)
{
    return ".\\\" END written by 'banksmith-cli --man': " + part + "\n";
}

std::string RoffOption(const CLI::Option& option)
{
    std::vector<std::string> names;
    for (const std::string& name : option.get_snames())
        names.push_back(Bold("-" + name));
    for (const std::string& name : option.get_lnames())
        names.push_back(Bold("--" + name));
    // A tagged paragraph: the bold names, with the value if any, form the tag and the help forms
    // the indented body.
    std::string item = ".TP\n" + Joined(names, ", ");
    const std::string value = ShownValue(option);
    // For "N (default 4)", N is set in italics and " (default 4)" stays in roman.
    const std::size_t note = value.find(" (");
    if (!value.empty())
        item += " " + Italic(value.substr(0, note));
    if (note != std::string::npos)
        item += Roff(value.substr(note));
    return item + "\n" + Roff(OptionHelp(option)) + "\n";
}

} // namespace

std::string ManPageParts(const CLI::App& program, const std::vector<const Command*>& commands)
{
    // Unhyphenated and ragged, so that no option is cut at a line's end.
    std::string synopsis = Begin("SYNOPSIS") + ".SH SYNOPSIS\n.nh\n.ad l\n";
    for (const Command* command : commands) {
        std::string usage = command->usage;
        // Each "\n   or: " (eight characters) becomes a plain break, so every alternative usage is
        // its own synopsis line ended by .br.
        for (std::size_t at = usage.find("\n   or: "); at != std::string::npos;
             at = usage.find("\n   or: "))
            usage.replace(at, 8, "\n");
        std::istringstream lines(usage);
        for (std::string line; std::getline(lines, line);)
            synopsis += RoffUsageLine(line) + "\n.br\n";
    }
    // The program's own --help and --version lines follow all the commands' lines.
    synopsis += Bold(program.get_name()) + " [" + Italic("COMMAND") + "] " + Bold("--help") +
                "\n.br\n" + Bold(program.get_name() + " --version") + "\n.ad\n.hy\n" +
                End("SYNOPSIS");

    std::string options = Begin("OPTIONS") + ".SH OPTIONS\n";
    // Program-level options come first. Then each subcommand's options go under a .SS heading
    // named after it, leaving out operands and its help option. A subcommand with no other options
    // gets no heading.
    for (const CLI::Option* option : program.get_options())
        options += RoffOption(*option);
    // An empty filter asks CLI11 for every subcommand.
    for (const CLI::App* command : program.get_subcommands({})) {
        std::string entries;
        for (const CLI::Option* option : command->get_options())
            if (!option->get_positional() && option != command->get_help_ptr())
                entries += RoffOption(*option);
        if (!entries.empty())
            options += ".SS " + command->get_name() + "\n" + entries;
    }
    options += End("OPTIONS");

    std::string statuses = Begin("EXIT STATUS") + ".SH EXIT STATUS\n";
    for (const ExitStatusMeaning& entry : kExitStatusMeanings)
        statuses += ".TP\n.B " + std::to_string(entry.status) + "\n" + Roff(entry.meaning) + "\n";
    statuses += ".PP\n" + Roff(kExitStatusNote) + "\n" + End("EXIT STATUS");
    return synopsis + options + statuses;
}

} // namespace banksmith::cli
