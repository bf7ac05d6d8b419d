/*
 * Converts the module's internal register block to per-field hexadecimal texts and back, driven by
 * one layout table that names each field's registers, their order in the text and whether only the
 * low byte counts. Reading walks every layout. Building walks only the editable ones, those whose
 * first register is at or above modbus::InternalWriteStart. It fills a local payload that replaces
 * the caller's only when every text parses.
 */
#include "app/InternalConversion.h"

#include "app/Messages.h"
#include "modbus/ModbusProtocol.h"

#include <cstdio>

namespace {
constexpr std::size_t DigitsPerRegister = 4;
constexpr std::size_t MaxRegistersPerField = 3;

// Which registers a field shows, in the order their digits stand in its text.
struct FieldLayout {
    InternalField field;
    std::array<uint8_t, MaxRegistersPerField> registers;
    std::size_t registerCount;
    bool lowByteOnly;
    const char* caption;   // for the refusal message of the editable ones
};

// A register list gives text order: {1, 0} puts register 1's four digits first, so a 32-bit value
// reads most significant register first; array slots past registerCount stay zero and are never
// read.
constexpr std::array<FieldLayout, InternalFieldCount> Layouts{{
    {InternalField::VoltageCalibration, {1, 0}, 2, false, "电压校准结果"},
    {InternalField::CurrentCalibration, {3, 2}, 2, false, "电流校准结果"},
    {InternalField::PowerCalibration, {5, 4}, 2, false, "功率校准结果"},
    {InternalField::EnergyCalibration, {6}, 1, false, "电能校准结果"},
    {InternalField::EnergyConstant, {8, 7}, 2, false, "电能计算常数"},
    {InternalField::PulseThreshold, {10, 9}, 2, false, "电能脉冲门限"},
    {InternalField::StartThreshold, {12, 11}, 2, false, "电能起动门限"},
    {InternalField::ModuleNumber, {13, 14, 15}, 3, false, "模块编号"},
    {InternalField::PulseRate, {16}, 1, true, "脉冲速率"},
    {InternalField::AngleCorrection, {17}, 1, true, "角差校正"},
    {InternalField::PowerCompensation, {19, 18}, 2, false, "功率补偿"},
    {InternalField::CurrentCompensation, {21, 20}, 2, false, "电流补偿"},
}};

// Reads exactly four hex digits starting at `at`, in either case; the caller has checked the
// length first, so `text[i]` stays in range. Any other character, a space or a sign, gives false.
// Example: "01aF" gives 0x01AF.
bool ParseGroup(const std::string& text, std::size_t at, uint16_t& value)
{
    value = 0;
    for (std::size_t i = at; i < at + DigitsPerRegister; ++i) {
        const char c = text[i];
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        value = static_cast<uint16_t>(value << 4 | digit);
    }
    return true;
}

std::string Refusal(const FieldLayout& layout)
{
    std::string text = msg::InternalTextRefused;
    text.replace(text.find("%1"), 2, layout.caption);
    text.replace(text.find("%2"), 2, std::to_string(layout.registerCount * DigitsPerRegister));
    return text;
}

bool IsEditable(const FieldLayout& layout)
{
    return layout.registers[0] >= modbus::InternalWriteStart;
}
} // namespace

InternalTexts TextsFromBlock(const InternalBlock& block)
{
    InternalTexts texts;
    for (const FieldLayout& layout : Layouts) {
        std::string& text = TextOf(texts, layout.field);
        for (std::size_t i = 0; i < layout.registerCount; ++i) {
            uint16_t value = RegisterAt(block.data(), layout.registers[i]);
            // Pulse rate and angle correction keep only their low byte, so their text still has
            // four digits, the first two always 00.
            if (layout.lowByteOnly)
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
    // Built apart, so a refusal halfway through leaves the caller's payload as it was.
    InternalPayload built{};
    for (const FieldLayout& layout : Layouts) {
        if (!IsEditable(layout))
            continue;
        const std::string& text = TextOf(texts, layout.field);
        if (text.size() != layout.registerCount * DigitsPerRegister) {
            refusal = Refusal(layout);
            return false;
        }
        for (std::size_t i = 0; i < layout.registerCount; ++i) {
            uint16_t value = 0;
            if (!ParseGroup(text, i * DigitsPerRegister, value)) {
                refusal = Refusal(layout);
                return false;
            }
            // The payload starts at register modbus::InternalWriteStart, so each register number
            // is shifted down by it to give the payload position.
            PutRegisterLowByteFirst(built.data(), layout.registers[i] - modbus::InternalWriteStart,
                                    value);
        }
    }
    payload = built;
    return true;
}
