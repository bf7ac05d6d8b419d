/*
 * Converts between the module's internal parameter block and the dialog's texts: reading writes
 * each row's registers as four uppercase hex digits apiece, and building parses the editable rows'
 * texts back into a payload indexed from the write area's first register.
 */
#include "core/InternalConversion.h"

#include "core/Messages.h"
#include "modbus/ModbusProtocol.h"

#include <cstdio>

namespace {
// Only the editable fields go back to the module, and they are all it takes.
constexpr bool EditableExactlyWhereWritten()
{
    // Checked at compile time over every register of every row: a written register in a read-only
    // row, or an unwritten one in an editable row, fails the static_assert.
    for (const InternalFieldRow& row : InternalFieldRows) {
        for (std::size_t i = 0; i < row.registerCount; ++i) {
            const bool written = row.registers[i] >= modbus::InternalWriteStart &&
                                 row.registers[i] < modbus::InternalWriteStart + modbus::InternalWriteCount;
            if (written != IsEditable(row))
                return false;
        }
    }
    return true;
}
static_assert(EditableExactlyWhereWritten());

bool HexDigitValue(char c, int& digit)
{
    if (c >= '0' && c <= '9')
        digit = c - '0';
    else if (c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
    else
        return false;
    return true;
}

// `digits` hexadecimal digits from `at` as one register value.
bool ParseGroup(const std::string& text, std::size_t at, std::size_t digits, uint16_t& value)
{
    value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        int digit = 0;
        if (!HexDigitValue(text[i], digit))
            return false;
        // Each digit shifts the value four bits left, so "1A2F" gives 0x1A2F.
        value = static_cast<uint16_t>(value << 4 | digit);
    }
    return true;
}

bool TakesShortText(const InternalFieldRow& row)
{
    return row.registerCount == 1;
}

bool LengthFits(const InternalFieldRow& row, std::size_t length)
{
    // A one-register row takes one to DigitsPerRegister digits, so "7" means 0x0007; a longer row
    // needs exactly DigitsOf(row) digits.
    return TakesShortText(row) ? length >= 1 && length <= DigitsPerRegister : length == DigitsOf(row);
}

std::string Refusal(const InternalFieldRow& row)
{
    const std::string digits =
        TakesShortText(row) ? msg::InternalDigitsOfOneRegister : std::to_string(DigitsOf(row));
    std::string text = msg::InternalTextRefused;
    // The row's name replaces %1 and the digits it needs replace %2.
    text.replace(text.find("%1"), 2, std::string(NameOf(row)));
    text.replace(text.find("%2"), 2, digits);
    return text;
}

// The register values a text stands for, in the row's register order.
bool ParseField(const InternalFieldRow& row, const std::string& text,
                std::array<uint16_t, MaxRegistersPerField>& values)
{
    if (!LengthFits(row, text.size()))
        return false;
    if (TakesShortText(row))
        return ParseGroup(text, 0, text.size(), values[0]);
    for (std::size_t i = 0; i < row.registerCount; ++i) {
        // Register i takes the i-th group of digits, characters 4 to 7 for the second when
        // DigitsPerRegister is 4.
        if (!ParseGroup(text, i * DigitsPerRegister, DigitsPerRegister, values[i]))
            return false;
    }
    return true;
}
} // namespace

InternalTexts TextsFromBlock(const InternalBlock& block)
{
    InternalTexts texts;
    for (const InternalFieldRow& row : InternalFieldRows) {
        std::string& text = TextOf(texts, row.field);
        for (std::size_t i = 0; i < row.registerCount; ++i) {
            uint16_t value = RegisterAt(block.data(), row.registers[i]);
            // The high byte is masked off before formatting, so 0x12AB shows as 00AB.
            if (row.lowByteOnly)
                value &= 0xFF;
            char digits[DigitsPerRegister + 1];
            std::snprintf(digits, sizeof digits, "%04X", value);
            text += digits;
        }
    }
    return texts;
}

bool BuildInternalPayload(const InternalTexts& texts, InternalPayload& payload, std::string& refusal)
{
    // Built locally and copied out only once every editable field parses, so a refusal leaves
    // `payload` as it was.
    InternalPayload built{};
    for (const InternalFieldRow& row : InternalFieldRows) {
        if (!IsEditable(row))
            continue;
        std::array<uint16_t, MaxRegistersPerField> values{};
        if (!ParseField(row, TextOf(texts, row.field), values)) {
            refusal = Refusal(row);
            return false;
        }
        for (std::size_t i = 0; i < row.registerCount; ++i)
            PutRegisterLowByteFirst(built.data(), row.registers[i] - modbus::InternalWriteStart, values[i]);
    }
    payload = built;
    return true;
}
