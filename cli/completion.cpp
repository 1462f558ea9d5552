/*
 * Writes bash, zsh or fish completion scripts from the program's CLI11 declarations. Describe
 * turns each option into an Argument holding its names, a one-line help, whether it takes a value,
 * and what to offer for it: fixed words, folders, files or nothing. It also turns each app into a
 * CommandModel. CompletionScript describes the program and each of its subcommands, then hands the
 * models to BashScript, ZshScript or FishScript, which emit the script as text. Each writer quotes
 * with its own shell's rules. A command's positional arguments are kept only when they offer
 * words; otherwise the default Files offer stands.
 */
#include "cli/completion.h"

#include <CLI/CLI.hpp>

#include "cli/choice_option.h"

#include <string>
#include <vector>

#include "cli/help.h"

namespace banksmith::cli {

namespace {

// Each entry gives the name typed on the command line, the Shell value, and its help text.
const Choice<Shell> kShellChoices[] = {
    {"bash", Shell::Bash, "bash"},
    {"zsh", Shell::Zsh, "zsh"},
    {"fish", Shell::Fish, "fish"},
};

} // namespace

const Vocabulary<Choice<Shell>> kShells(kShellChoices);

namespace {

// What a shell offers for a value or an operand.
enum class Offer { Nothing, Files, Folders, Words };

struct Argument {
    std::vector<std::string> names; // "-o", "--output-dir"
    std::string help;
    bool takesValue = false;
    Offer offer = Offer::Files;
    std::vector<std::string> words; // with Offer::Words
};

struct CommandModel {
    std::string name;
    std::string help;
    std::vector<Argument> options;
    // A default Argument offers Files. Describe replaces it only with a positional that offers
    // words.
    Argument operands; // what the command's positional arguments take
};

// A menu shows one short line: the help up to its first clause's end, and
// no longer than a menu's width.
std::string ShortHelp(const std::string& help)
{
    constexpr std::string::size_type kWidth = 72;
    // The help is cut before the first of ':', ';', '.' or '('. For example, "CPR or BIN image to
    // inspect; '-' reads..." becomes "CPR or BIN image to inspect".
    std::string line = help.substr(0, help.find_first_of(":;.("));
    if (line.size() > kWidth) {
        // When the clause still exceeds 72 characters, it is cut at the last comma at or before
        // position 72, else at the last space, else hard at 72. The line is longer than 72 here,
        // so position 72 exists.
        std::string::size_type cut = line.rfind(',', kWidth);
        if (cut == std::string::npos)
            cut = line.rfind(' ', kWidth);
        line.resize(cut == std::string::npos ? kWidth : cut);
    }
    // Trailing spaces left by a cut before '(' are dropped. "...like a BIN image (a damaged CPR)"
    // ends at "image".
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // rfind from position 0 can only match at the start, so this tests for a prefix without
    // scanning the whole text.
    return text.rfind(prefix, 0) == 0;
}

Argument Describe(const CLI::Option& option)
{
    Argument argument;
    for (const std::string& name : option.get_snames())
        argument.names.push_back("-" + name);
    for (const std::string& name : option.get_lnames())
        argument.names.push_back("--" + name);
    argument.help = ShortHelp(option.get_description());
    // A flag expects at most zero items, so only options that take a value count here.
    argument.takesValue = option.get_items_expected_max() != 0;
    const std::string typeName = option.get_type_name();
    argument.words = WordsOffered(option);
    // Fixed words take precedence over the type name. After them, a "DIR" type means folders, and
    // a positional or a "PATH" or "FILE" type means files. Any other type, such as --banks with
    // type "N", offers nothing.
    if (!argument.words.empty())
        argument.offer = Offer::Words;
    else if (StartsWith(typeName, "DIR"))
        argument.offer = Offer::Folders;
    else if (option.get_positional() || StartsWith(typeName, "PATH") ||
             StartsWith(typeName, "FILE"))
        argument.offer = Offer::Files;
    else
        argument.offer = Offer::Nothing;
    return argument;
}

CommandModel Describe(const CLI::App& app)
{
    CommandModel command;
    command.name = app.get_name();
    command.help = ShortHelp(app.get_description());
    for (const CLI::Option* option : app.get_options()) {
        const Argument argument = Describe(*option);
        // Positionals never appear in the options list, so the menus name only real options.
        if (option->get_positional()) {
            // Every command's operands are files, but for a word of a set.
            if (argument.offer == Offer::Words)
                command.operands = argument;
        } else {
            command.options.push_back(argument);
        }
    }
    return command;
}

std::string Joined(const std::vector<std::string>& words, const char* separator = " ")
{
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : separator) + word;
    return joined;
}

std::vector<std::string> AllNames(const std::vector<Argument>& options)
{
    std::vector<std::string> names;
    for (const Argument& option : options)
        names.insert(names.end(), option.names.begin(), option.names.end());
    return names;
}

// A POSIX shell word that stands for `text` as it is.
std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// What bash offers for an operand or a value: a compgen call.
std::string BashOffer(const Argument& argument)
{
    switch (argument.offer) {
    case Offer::Words:
        // The words go to compgen -W as one quoted argument, which compgen then splits and filters
        // by the current word.
        return "COMPREPLY=($(compgen -W " + ShellQuoted(Joined(argument.words)) + " -- \"$cur\"))";
    case Offer::Folders: return "compopt -o filenames; COMPREPLY=($(compgen -d -- \"$cur\"))";
    case Offer::Files: return "compopt -o filenames; COMPREPLY=($(compgen -f -- \"$cur\"))";
    case Offer::Nothing: break;
    }
    return "COMPREPLY=()";
}

std::string BashScript(const CommandModel& program, const std::vector<CommandModel>& commands)
{
    std::vector<std::string> commandWords;
    commandWords.reserve(commands.size());
    for (const CommandModel& command : commands)
        commandWords.push_back(command.name);
    // The script finds the word being completed and the one before it, skipping a lone '=' that
    // bash split off. The command is the first word after the program name that does not start
    // with '-'. Until one is typed, the script offers the command names and the program's own
    // options.
    std::string script =
        "# bash completion for " + program.name + ", written by '" + program.name +
        " completion bash'.\n"
        "_banksmith_cli()\n"
        "{\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} i=$((COMP_CWORD - 1))\n"
        "    # bash splits --option=value at the '=': the value's option stands before it.\n"
        "    [ \"$cur\" = \"=\" ] && cur= && i=$((i + 1))\n"
        "    [ \"${COMP_WORDS[i]}\" = \"=\" ] && i=$((i - 1))\n"
        "    local prev=${COMP_WORDS[i]} command= word\n"
        "    for word in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n"
        "        case $word in -*) ;; *) command=$word; break ;; esac\n"
        "    done\n"
        "    local options\n"
        "    case $command in\n"
        "    '')\n"
        "        COMPREPLY=($(compgen -W " +
        ShellQuoted(Joined(commandWords) + " " + Joined(AllNames(program.options))) +
        " -- \"$cur\"))\n"
        "        return ;;\n";
    // Each command gets a case arm holding its option names. If the previous word is an option
    // that takes a value, the value's offer is made and the function returns. A current word that
    // does not start with '-' gets the operand offer. A word starting with '-' falls through to
    // the options compgen after esac.
    for (const CommandModel& command : commands) {
        script += "    " + command.name +
                  ")\n        options=" + ShellQuoted(Joined(AllNames(command.options))) + "\n";
        std::string values;
        for (const Argument& option : command.options) {
            if (option.takesValue)
                values += "        " + Joined(option.names, "|") + ") " + BashOffer(option) +
                          "; return ;;\n";
        }
        if (!values.empty())
            script += "        case $prev in\n" + values + "        esac\n";
        script += "        if [[ $cur != -* ]]; then " + BashOffer(command.operands) +
                  "; return; fi ;;\n";
    }
    // An unrecognised command word offers nothing.
    script += "    *) return ;;\n"
              "    esac\n"
              "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
              "}\n"
              "complete -F _banksmith_cli " +
              program.name + "\n";
    return script;
}

// Inside an _arguments description, brackets and backslashes are escaped.
std::string ZshDescription(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        // The colon is escaped as well, since _arguments uses it to separate a spec's fields.
        if (c == '[' || c == ']' || c == '\\' || c == ':')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The `message:action` of an _arguments value or operand.
std::string ZshAction(const std::string& message, const Argument& argument)
{
    switch (argument.offer) {
    case Offer::Words: return message + ":(" + Joined(argument.words) + ")";
    case Offer::Folders: return message + ":_files -/";
    case Offer::Files: return message + ":_files";
    case Offer::Nothing: break;
    }
    // A message with a blank action shows the message but offers no candidates.
    return message + ": ";
}

std::string ZshOption(const Argument& option)
{
    // Names that exclude each other: "(-o --output-dir)".
    std::string exclusive;
    // Only an option with several names gets an exclusion group, so after one of its names the
    // others are not offered again.
    if (option.names.size() > 1)
        exclusive += "(" + Joined(option.names) + ")";
    const std::string description = "[" + ZshDescription(option.help) + "]";
    std::string value = option.takesValue ? ":" + ZshAction("value", option) : "";
    // A single name gives one quoted spec, such as '--json[print ...]'. Several names give '(-o
    // --output-dir)'{-o,--output-dir}'[help]:value:_files', where brace expansion yields one spec
    // per name sharing the exclusion, help and action.
    if (option.names.size() == 1)
        return ShellQuoted(exclusive + option.names.front() + description + value);
    return ShellQuoted(exclusive) + "{" + Joined(option.names, ",") + "}" +
           ShellQuoted(description + value);
}

std::string ZshScript(const CommandModel& program, const std::vector<CommandModel>& commands)
{
    std::string script = "#compdef " + program.name + "\n# zsh completion for " + program.name +
                         ", written by '" + program.name +
                         " completion zsh'.\n"
                         "_banksmith_cli() {\n"
                         "  local context state state_descr line\n"
                         "  typeset -A opt_args\n"
                         "  _arguments -C \\\n";
    for (const Argument& option : program.options)
        script += "    " + ZshOption(option) + " \\\n";
    // The first argument is the command. The rest are completed in the argument state, with the
    // command in $line[1].
    script += "    '1:command:->command' \\\n"
              "    '*::argument:->argument'\n"
              "  case $state in\n"
              "  command)\n"
              "    local -a commands=(\n";
    for (const CommandModel& command : commands)
        script += "      " + ShellQuoted(command.name + ":" + command.help) + "\n";
    script += "    )\n"
              "    _describe -t commands command commands ;;\n"
              "  argument)\n"
              "    case $line[1] in\n";
    for (const CommandModel& command : commands) {
        script += "    " + command.name + ")\n      _arguments \\\n";
        for (const Argument& option : command.options)
            script += "        " + ZshOption(option) + " \\\n";
        // One '*' spec covers every operand of the command.
        script += "        " + ShellQuoted("*:" + ZshAction("operand", command.operands)) + " ;;\n";
    }
    script += "    esac ;;\n"
              "  esac\n"
              "}\n"
              "_banksmith_cli \"$@\"\n";
    return script;
}

// A fish word in single quotes, where only quotes and backslashes are escaped.
std::string FishQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

std::string FishOption(const std::string& prefix, const Argument& option)
{
    std::string line = prefix;
    for (const std::string& name : option.names)
        line += (name.size() == 2 ? " -s " + name.substr(1) : " -l " + name.substr(2));
    if (option.takesValue) {
        switch (option.offer) {
        // -x makes fish take a value and not offer files, so only the listed words or directories
        // appear. -r -F takes a value and offers files.
        case Offer::Words: line += " -x -a " + FishQuoted(Joined(option.words)); break;
        case Offer::Folders: line += " -x -a '(__fish_complete_directories)'"; break;
        case Offer::Files: line += " -r -F"; break;
        case Offer::Nothing: line += " -x"; break;
        }
    }
    return line + " -d " + FishQuoted(option.help) + "\n";
}

std::string FishScript(const CommandModel& program, const std::vector<CommandModel>& commands)
{
    const std::string complete = "complete -c " + program.name;
    std::string script = "# fish completion for " + program.name + ", written by '" + program.name +
                         " completion fish'.\n" + complete +
                         " -f\n"; // file names only where a command takes them
    // This condition holds while no command has been typed yet.
    const std::string atTop = complete + " -n __fish_use_subcommand";
    for (const Argument& option : program.options)
        script += FishOption(atTop, option);
    for (const CommandModel& command : commands)
        script += atTop + " -a " + command.name + " -d " + FishQuoted(command.help) + "\n";
    for (const CommandModel& command : commands) {
        const std::string inCommand =
            complete + " -n " + FishQuoted("__fish_seen_subcommand_from " + command.name);
        for (const Argument& option : command.options)
            script += FishOption(inCommand, option);
        // A command offers either its operand words or, by default, file names.
        if (command.operands.offer == Offer::Words)
            script += inCommand + " -a " + FishQuoted(Joined(command.operands.words)) + "\n";
        else
            script += inCommand + " -F\n";
    }
    return script;
}

} // namespace

std::string CompletionScript(const CLI::App& program, Shell shell)
{
    const CommandModel top = Describe(program);
    std::vector<CommandModel> commands;
    // An empty filter returns every subcommand, in declaration order.
    for (const CLI::App* command : program.get_subcommands({}))
        commands.push_back(Describe(*command));
    switch (shell) {
    case Shell::Bash: return BashScript(top, commands);
    case Shell::Zsh: return ZshScript(top, commands);
    case Shell::Fish: return FishScript(top, commands);
    }
    // Every Shell value returns above, so this empty script is reached only with a value outside
    // the enum.
    return "";
}

} // namespace banksmith::cli
