#pragma once
// A list of whole numbers on a command line, as module addresses on a bus are given: decimal
// numbers and ranges, separated by commas, "1,3,5-8" for 1, 3, 5, 6, 7 and 8. Each number
// within [min, max], a range from low to high, no spaces. In the order given; a number given
// twice stays twice, for the caller to judge.
#include "cli/ArgumentNumber.h"

#include <optional>
#include <string>
#include <vector>

inline std::optional<std::vector<unsigned long>> ParseNumberList(const std::string& text, unsigned long min,
                                                                 unsigned long max)
{
    constexpr char Separator = ',';
    constexpr char RangeMark = '-';
    std::vector<unsigned long> numbers;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(Separator, start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t dash = item.find(RangeMark);
        const auto low = ParseDecimalNumber(item.substr(0, dash), min, max);
        const auto high = dash == std::string::npos ? low : ParseDecimalNumber(item.substr(dash + 1), min, max);
        if (!low || !high || *high < *low)
            return std::nullopt;
        for (unsigned long n = *low; n != *high; ++n)
            numbers.push_back(n);
        numbers.push_back(*high);
        if (comma == std::string::npos)
            return numbers;
        start = comma + 1;
    }
}

// Stores the list in `target` when `text` is one; false, leaving it alone, if not.
template <typename Number>
bool ParseNumberListInto(const std::string& text, unsigned long min, unsigned long max, std::vector<Number>& target)
{
    const auto numbers = ParseNumberList(text, min, max);
    if (numbers)
        target.assign(numbers->begin(), numbers->end());
    return numbers.has_value();
}
