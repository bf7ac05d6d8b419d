#pragma once
// Command-line options as a table: each names its option, says whether a value follows, and
// applies it to the tool's settings; beside that, what --help says of it. Pure, so that the
// tools' parsing can be tested directly, and the help is made from the same rows.
#include "cli/QuotedArgument.h"

#include <algorithm>
#include <string>
#include <vector>

template <typename Settings>
struct CommandOption {
    const char* name;
    bool takesValue;
    bool (*apply)(const std::string& value, Settings& settings);  // false: value not acceptable
    const char* valueName = "";   // the value as --help names it: "N", "PATH"
    const char* help = "";        // what --help says, lines apart by '\n'
    bool repeatable = false;      // may be given more than once, each applied in turn
};

// The row of the option called `name`; nullptr when there is none.
template <typename Table>
const auto* FindOption(const Table& table, const std::string& name)
{
    const auto option = std::find_if(std::begin(table), std::end(table), [&](const auto& o) { return name == o.name; });
    return option == std::end(table) ? nullptr : &*option;
}

// Applies `args` in order. Returns what is wrong with the first bad one; empty when all are good.
// An option given twice is refused, unless it is repeatable: which of the two was meant cannot
// be known.
template <typename Settings, typename Table>
std::string ApplyOptions(const std::vector<std::string>& args, const Table& table, Settings& settings)
{
    std::vector<std::string> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        const CommandOption<Settings>* option = FindOption(table, name);
        if (option == nullptr)
            return "unknown option " + QuotedArgument(name);
        if (!option->repeatable && std::find(given.begin(), given.end(), name) != given.end())
            return name + " given twice";
        given.push_back(name);
        std::string value;
        if (option->takesValue) {
            // "--device --csv" lost its value rather than naming a device "--csv".
            const bool nextIsOption = i + 1 < args.size() && FindOption(table, args[i + 1]) != nullptr;
            if (i + 1 == args.size() || nextIsOption)
                return name + " needs a value";
            value = args[++i];
        }
        if (!option->apply(value, settings))
            return QuotedArgument(value) + " is no value for " + name;
    }
    return {};
}

namespace option_table_detail {
constexpr std::size_t HelpColumn = 22;   // where the text starts: "  --interval MS      read ..."
constexpr std::size_t Indent = 2;
constexpr std::size_t MinGap = 2;      // between an option and its text, as the completion reads it
} // namespace option_table_detail

// The options' lines for --help, in the table's order, in the shape help2man and the bash
// completion read: each option on a line of its own starting with two spaces, its value's name
// after one space, its text from a fixed column on (on the next line when the option is
// longer), further lines of text indented to that column.
template <typename Table>
std::string OptionHelp(const Table& table)
{
    using namespace option_table_detail;
    std::string text;
    for (const auto& option : table) {
        std::string line = std::string(Indent, ' ') + option.name;
        if (option.takesValue)
            line += std::string(" ") + option.valueName;
        const std::string help = option.help;
        std::size_t from = 0;
        for (bool first = true; from <= help.size(); first = false) {
            const std::size_t end = std::min(help.find('\n', from), help.size());
            if (!first || line.size() + MinGap > HelpColumn) {
                text += line + '\n';
                line.clear();
            }
            line.resize(HelpColumn, ' ');
            line += help.substr(from, end - from);
            from = end + 1;
        }
        text += line + '\n';
    }
    return text;
}
