#pragma once
// Whole numbers given on a tool's command line: decimal, or hexadecimal with 0x (function codes).
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

inline std::optional<unsigned long> ParseArgumentNumber(const std::string& text, unsigned long min,
                                                        unsigned long max)
{
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value < min || value > max)
        return std::nullopt;
    return value;
}

// Stores the number in `target` when it is one in [min, max]; false, leaving it alone, if not.
template <typename Number>
bool ParseArgumentInto(const std::string& text, unsigned long min, unsigned long max, Number& target)
{
    const auto n = ParseArgumentNumber(text, min, max);
    if (n)
        target = static_cast<Number>(*n);
    return n.has_value();
}

template <typename Number>
bool ParseArgumentInto(const std::string& text, unsigned long min, unsigned long max,
                       std::optional<Number>& target)
{
    Number n{};
    if (!ParseArgumentInto(text, min, max, n))
        return false;
    target = n;
    return true;
}
