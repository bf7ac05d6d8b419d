/*
 * Checks the internal texts one by one in InternalCheckOrder, counting UTF-8 characters against
 * each field's limit. The first text that is too long records its field and a message carrying the
 * limit, and ends the check.
 */
#include "dialogs/ParameterSetInValidation.h"

#include <cstddef>

#include "dialogs/MessageText.h"

namespace {

constexpr const char* TooLongMessage = "请输入不多于 %1 个的字符。";

std::size_t CountCharacters(const std::string& utf8)
{
    std::size_t count = 0;
    for (const char c : utf8) {
        // Bytes of the form 10xxxxxx continue a character, so a three-byte Chinese character
        // counts once.
        const bool continuationByte = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        count += continuationByte ? 0 : 1;
    }
    return count;
}

}  // namespace

ParameterSetInCheck ValidateParameterSetIn(const InternalTexts& texts)
{
    ParameterSetInCheck check;
    for (const InternalField field : InternalCheckOrder) {
        const std::size_t limit = DigitsOf(RowOf(field));
        if (CountCharacters(TextOf(texts, field)) > limit) {
            check.failingField = field;
            check.message = FillArgument(TooLongMessage, 1, static_cast<uint32_t>(limit));
            return check;
        }
    }
    // Reached only when no field was too long.
    check.ok = true;
    return check;
}
