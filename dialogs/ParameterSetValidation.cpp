/*
 * Checks the six parameter texts in ParameterField order. Each text is read as a whole number and
 * held against its field's range from Rules. The first failure records the field and a message and
 * ends the check. Values that pass are written into ParameterValues through member pointers.
 */
#include "dialogs/ParameterSetValidation.h"

#include <algorithm>
#include <limits>

#include "dialogs/MessageText.h"

namespace {

constexpr const char* NotANumberMessage = "请输入一个正整数。";
constexpr const char* OutOfRangeMessage = "请输入一个在 %1 和 %2 之间的整数。";

struct ValueRange {
    uint32_t low;
    uint32_t high;
};

// Pairs the member that a field fills with its allowed range, so one table drives both checking
// and storing.
struct FieldRule {
    uint32_t ParameterValues::*value;
    ValueRange range;
};

// Indexed by ParameterField.
constexpr std::array<FieldRule, ParameterFieldCount> Rules = {{
    {&ParameterValues::stdVoltage, {80, 260}},      // V
    {&ParameterValues::stdCurrent, {1000, 10000}},  // mA
    {&ParameterValues::stdPower, {100, 5000}},      // W
    {&ParameterValues::alarmPower, {1, 50000}},     // W
    {&ParameterValues::currentRatio, {1, 100}},
    {&ParameterValues::address, {1, 247}},
}};

const FieldRule& RuleOf(ParameterField field)
{
    return Rules[static_cast<std::size_t>(field)];
}

// NoDigit chooses the not-a-number message; OutOfRange chooses the range message.
enum class Reading { NoDigit, OutOfRange, Number };

struct WholeNumber {
    Reading reading;
    uint32_t value;
};

// Reading stops growing just past 32 bits, so a long run of digits cannot wrap into range.
constexpr uint64_t PastLargest = uint64_t{std::numeric_limits<uint32_t>::max()} + 1;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Blanks and tabs, an optional sign, then digits up to the first non-digit; the rest is ignored.
// A minus sign or more than 32 bits puts the number outside every range.
WholeNumber ReadWholeNumber(const std::string& text, const ValueRange& range)
{
    std::size_t at = text.find_first_not_of(" \t");
    // An empty or all-blank text holds no digit.
    if (at == std::string::npos)
        return {Reading::NoDigit, 0};
    const bool negative = text[at] == '-';
    if (negative || text[at] == '+')
        ++at;
    const std::size_t firstDigit = at;
    uint64_t value = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at)
        value = std::min(value * 10 + static_cast<uint64_t>(text[at] - '0'), PastLargest);
    // A lone sign, or a sign followed by a non-digit, reads as no number.
    if (at == firstDigit)
        return {Reading::NoDigit, 0};
    // A minus always fails, even "-5" where 5 is in range. "300" for the address exceeds 247 and
    // fails. "12abc" reads as 12.
    if (negative || value < range.low || value > range.high)
        return {Reading::OutOfRange, 0};
    // The value fits in 32 bits here because it is no greater than range.high.
    return {Reading::Number, static_cast<uint32_t>(value)};
}

std::string RangeMessage(const ValueRange& range)
{
    // For the address rule this puts 1 in place of %1 and then 247 in place of %2.
    return FillArgument(FillArgument(OutOfRangeMessage, 1, range.low), 2, range.high);
}

}  // namespace

uint32_t ValueOf(const ParameterValues& values, ParameterField field)
{
    return values.*RuleOf(field).value;
}

ParameterSetCheck ValidateParameterSet(const ParameterTexts& texts)
{
    ParameterSetCheck check;
    for (std::size_t i = 0; i < ParameterFieldCount; ++i) {
        const auto field = static_cast<ParameterField>(i);
        const FieldRule& rule = RuleOf(field);
        const WholeNumber number = ReadWholeNumber(texts[i], rule.range);
        if (number.reading != Reading::Number) {
            check.failingField = field;
            check.message = number.reading == Reading::NoDigit ? NotANumberMessage : RangeMessage(rule.range);
            return check;
        }
        // The values fill up field by field, so after a failure the earlier fields are set and the
        // rest keep their defaults.
        check.values.*rule.value = number.value;
    }
    check.ok = true;
    return check;
}
