#pragma once
// Command-line options as a table: each names its option, says whether a value follows, and
// applies it to the tool's settings. Pure, so that the tools' parsing can be tested directly.
#include "cli/QuotedArgument.h"

#include <algorithm>
#include <string>
#include <vector>

template <typename Settings>
struct CommandOption {
    const char* name;
    bool takesValue;
    bool (*apply)(const std::string& value, Settings& settings);  // false: value not acceptable
};

// Applies `args` in order. Returns what is wrong with the first bad one; empty when all are good.
// An option given twice is refused: which of the two was meant cannot be known.
template <typename Settings, typename Table>
std::string ApplyOptions(const std::vector<std::string>& args, const Table& table, Settings& settings)
{
    std::vector<std::string> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        const auto option = std::find_if(std::begin(table), std::end(table),
                                         [&](const CommandOption<Settings>& o) { return name == o.name; });
        if (option == std::end(table))
            return "unknown option " + QuotedArgument(name);
        if (std::find(given.begin(), given.end(), name) != given.end())
            return name + " given twice";
        given.push_back(name);
        std::string value;
        if (option->takesValue) {
            // "--device --csv" lost its value rather than naming a device "--csv".
            const bool nextIsOption = i + 1 < args.size() &&
                std::any_of(std::begin(table), std::end(table),
                            [&](const CommandOption<Settings>& o) { return args[i + 1] == o.name; });
            if (i + 1 == args.size() || nextIsOption)
                return name + " needs a value";
            value = args[++i];
        }
        if (!option->apply(value, settings))
            return QuotedArgument(value) + " is no value for " + name;
    }
    return {};
}
