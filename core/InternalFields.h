#pragma once
// The module's twelve internal parameters, described once. Each row says which registers a
// field shows, where it stands in the internal parameters dialog, what the user may do there
// and when OK looks at it. The rest is derived from the rows: the fields' length limits, the
// order of the check on OK, the texts made from the registers and read back from them, and the
// wording of a refused text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/DuRect.h"

// In tab order, which is the order of the fields' control numbers in the dialog's layout
// (1012 to 1023).
enum class InternalField : std::size_t {
    VoltageCalibration,
    CurrentCalibration,
    PowerCalibration,
    EnergyCalibration,
    EnergyConstant,
    PulseThreshold,
    StartThreshold,
    ModuleNumber,
    PulseRate,
    AngleCorrection,
    PowerCompensation,
    CurrentCompensation,
};
constexpr std::size_t InternalFieldCount = 12;

// What the user may do in a field.
enum class InternalEntry { ReadOnly, DigitsOnly, AnyText };

constexpr std::size_t MaxRegistersPerField = 3;
constexpr std::size_t DigitsPerRegister = 4;  // upper-case hexadecimal, high byte first

struct InternalFieldRow {
    InternalField field;
    const char* caption;  // UTF-8, as the dialog shows it beside the field
    DuRect captionPlace;
    DuRect fieldPlace;
    InternalEntry entry;
    // The registers the text shows, in the order their digits stand in it: a 32-bit quantity
    // most significant register first, the module number in register order.
    std::array<uint8_t, MaxRegistersPerField> registers;
    std::size_t registerCount;
    bool lowByteOnly;       // the field shows only its register's low byte
    std::size_t checkStep;  // when OK reads the field back and checks it, from 0
};

constexpr std::array<InternalFieldRow, InternalFieldCount> InternalFieldRows{{
    {InternalField::VoltageCalibration, "电压校准结果:", {13, 14, 54, 8}, {71, 11, 57, 14},
     InternalEntry::ReadOnly, {1, 0}, 2, false, 5},
    {InternalField::CurrentCalibration, "电流校准结果:", {13, 36, 56, 8}, {71, 33, 57, 14},
     InternalEntry::ReadOnly, {3, 2}, 2, false, 6},
    {InternalField::PowerCalibration, "功率校准结果:", {13, 58, 56, 8}, {71, 55, 57, 14},
     InternalEntry::ReadOnly, {5, 4}, 2, false, 7},
    {InternalField::EnergyCalibration, "电能校准结果:", {13, 79, 56, 8}, {71, 76, 57, 14},
     InternalEntry::ReadOnly, {6}, 1, false, 8},
    {InternalField::EnergyConstant, "电能计算常数:", {13, 100, 56, 8}, {71, 97, 57, 14},
     InternalEntry::ReadOnly, {8, 7}, 2, false, 9},
    {InternalField::PulseThreshold, "电能脉冲门限:", {13, 121, 56, 8}, {71, 118, 57, 14},
     InternalEntry::ReadOnly, {10, 9}, 2, false, 10},
    {InternalField::StartThreshold, "电能起动门限:", {13, 142, 56, 8}, {71, 139, 57, 14},
     InternalEntry::ReadOnly, {12, 11}, 2, false, 11},
    {InternalField::ModuleNumber, "模块编号:", {145, 13, 38, 8}, {185, 10, 57, 14},
     InternalEntry::DigitsOnly, {13, 14, 15}, 3, false, 1},
    {InternalField::PulseRate, "脉冲速率:", {145, 36, 38, 8}, {185, 33, 57, 14},
     InternalEntry::DigitsOnly, {16}, 1, true, 0},
    {InternalField::AngleCorrection, "角差校正:", {145, 58, 38, 8}, {185, 55, 57, 14},
     InternalEntry::DigitsOnly, {17}, 1, true, 2},
    {InternalField::PowerCompensation, "功率补偿:", {145, 79, 38, 8}, {185, 76, 57, 14},
     InternalEntry::AnyText, {19, 18}, 2, false, 3},
    {InternalField::CurrentCompensation, "电流补偿:", {145, 100, 38, 8}, {185, 97, 57, 14},
     InternalEntry::AnyText, {21, 20}, 2, false, 4},
}};

constexpr const InternalFieldRow& RowOf(InternalField field)
{
    return InternalFieldRows[static_cast<std::size_t>(field)];
}

// The digits the program writes into a field, which are also the characters it may hold.
constexpr std::size_t DigitsOf(const InternalFieldRow& row)
{
    return row.registerCount * DigitsPerRegister;
}

constexpr bool IsEditable(const InternalFieldRow& row)
{
    return row.entry != InternalEntry::ReadOnly;
}

// The caption without its closing colon, as messages name the field.
constexpr std::string_view NameOf(const InternalFieldRow& row)
{
    std::string_view name(row.caption);
    name.remove_suffix(1);
    return name;
}

namespace internal_fields_detail {
constexpr std::array<InternalField, InternalFieldCount> CheckOrder()
{
    std::array<InternalField, InternalFieldCount> order{};
    for (const InternalFieldRow& row : InternalFieldRows)
        order[row.checkStep] = row.field;
    return order;
}

constexpr bool RowsInFieldOrderWithEveryCheckStepOnce()
{
    std::array<bool, InternalFieldCount> stepTaken{};
    for (std::size_t i = 0; i < InternalFieldCount; ++i) {
        const InternalFieldRow& row = InternalFieldRows[i];
        if (static_cast<std::size_t>(row.field) != i || row.checkStep >= InternalFieldCount ||
            stepTaken[row.checkStep])
            return false;
        stepTaken[row.checkStep] = true;
    }
    return true;
}

constexpr bool CaptionsEndInAColon()
{
    for (const InternalFieldRow& row : InternalFieldRows) {
        const std::string_view caption(row.caption);
        if (caption.empty() || caption.back() != ':')
            return false;
    }
    return true;
}
}  // namespace internal_fields_detail

static_assert(internal_fields_detail::RowsInFieldOrderWithEveryCheckStepOnce());
static_assert(internal_fields_detail::CaptionsEndInAColon());

// The order in which OK reads the fields back and checks them; the first failure stops it.
constexpr std::array<InternalField, InternalFieldCount> InternalCheckOrder =
    internal_fields_detail::CheckOrder();
