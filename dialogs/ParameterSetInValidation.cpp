#include "dialogs/ParameterSetInValidation.h"

#include <cstddef>

#include "dialogs/MessageText.h"

namespace {

constexpr const char* TooLongMessage = "请输入不多于 %1 个的字符。";

// Indexed by InternalField: two hexadecimal digits per byte of the coefficient.
constexpr std::array<int, InternalFieldCount> LengthLimits = {
    8, 8, 8, 4, 8, 8, 8,  // the seven read-only calibration results and thresholds
    12,                   // module number
    4, 4,                 // pulse rate, angle correction
    8, 8,                 // power and current compensation
};

std::size_t CountCharacters(const std::string& utf8)
{
    std::size_t count = 0;
    for (const char c : utf8) {
        const bool continuationByte = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        count += continuationByte ? 0 : 1;
    }
    return count;
}

}  // namespace

int LengthLimitOf(InternalField field)
{
    return LengthLimits[static_cast<std::size_t>(field)];
}

ParameterSetInCheck ValidateParameterSetIn(const InternalTexts& texts)
{
    ParameterSetInCheck check;
    for (const InternalField field : InternalExchangeOrder) {
        const int limit = LengthLimitOf(field);
        if (CountCharacters(TextOf(texts, field)) > static_cast<std::size_t>(limit)) {
            check.failingField = field;
            check.message = FillArgument(TooLongMessage, 1, static_cast<uint32_t>(limit));
            return check;
        }
    }
    check.ok = true;
    return check;
}
