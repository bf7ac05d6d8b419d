#pragma once
// Command-line options as a table: each names its option, says whether a value follows, and
// applies it to the tool's settings. Pure, so that the tools' parsing can be tested directly.
#include <algorithm>
#include <string>
#include <vector>

template <typename Settings>
struct OptionSpec {
    const char* name;
    bool takesValue;
    bool (*apply)(const std::string& value, Settings& settings);  // false: value not acceptable
};

// Applies `args` in order. Returns what is wrong with the first bad one; empty when all are good.
template <typename Settings, typename Table>
std::string ApplyOptions(const std::vector<std::string>& args, const Table& table, Settings& settings)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        const auto spec = std::find_if(std::begin(table), std::end(table),
                                       [&](const OptionSpec<Settings>& s) { return name == s.name; });
        if (spec == std::end(table))
            return "unknown option '" + name + "'";
        std::string value;
        if (spec->takesValue) {
            if (i + 1 == args.size())
                return name + " needs a value";
            value = args[++i];
        }
        if (!spec->apply(value, settings))
            return "'" + value + "' is no value for " + name;
    }
    return {};
}
