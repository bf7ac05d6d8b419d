#pragma once
// Whole numbers given on a tool's command line: decimal (leading zeros too: "010" is ten), or
// where a tool takes them, hexadecimal with 0x (function codes). Never octal, never signed, no
// spaces.
#include <optional>
#include <string>

namespace argument_number_detail {
constexpr unsigned long Decimal = 10;
constexpr unsigned long Hexadecimal = 16;

inline int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The digits of `text` from `first` on, in `base`, as a number in [min, max].
inline std::optional<unsigned long> ParseDigits(const std::string& text, std::size_t first, unsigned long base,
                                                unsigned long min, unsigned long max)
{
    if (text.size() <= first)
        return std::nullopt;
    unsigned long value = 0;
    for (std::size_t i = first; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        if (digit < 0 || static_cast<unsigned long>(digit) >= base)
            return std::nullopt;
        if (static_cast<unsigned long>(digit) > max || value > (max - static_cast<unsigned long>(digit)) / base)
            return std::nullopt;   // above max, and on its way to overflowing
        value = value * base + static_cast<unsigned long>(digit);
    }
    if (value < min)
        return std::nullopt;
    return value;
}
} // namespace argument_number_detail

inline std::optional<unsigned long> ParseArgumentNumber(const std::string& text, unsigned long min,
                                                        unsigned long max)
{
    using namespace argument_number_detail;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    return hex ? ParseDigits(text, 2, Hexadecimal, min, max) : ParseDigits(text, 0, Decimal, min, max);
}

// Decimal only, for numbers that are never written in hexadecimal (a module's address): "0x10"
// is refused rather than taken for 16.
inline std::optional<unsigned long> ParseDecimalNumber(const std::string& text, unsigned long min,
                                                       unsigned long max)
{
    using namespace argument_number_detail;
    return ParseDigits(text, 0, Decimal, min, max);
}

namespace argument_number_detail {
template <typename Number>
bool Store(const std::optional<unsigned long>& n, Number& target)
{
    if (n)
        target = static_cast<Number>(*n);
    return n.has_value();
}

template <typename Number>
bool Store(const std::optional<unsigned long>& n, std::optional<Number>& target)
{
    if (n)
        target = static_cast<Number>(*n);
    return n.has_value();
}
} // namespace argument_number_detail

// Stores the number in `target` when it is one in [min, max]; false, leaving it alone, if not.
template <typename Number>
bool ParseArgumentInto(const std::string& text, unsigned long min, unsigned long max, Number& target)
{
    return argument_number_detail::Store(ParseArgumentNumber(text, min, max), target);
}

// The same with decimal digits only; `target` may be a std::optional.
template <typename Target>
bool ParseDecimalInto(const std::string& text, unsigned long min, unsigned long max, Target& target)
{
    return argument_number_detail::Store(ParseDecimalNumber(text, min, max), target);
}
