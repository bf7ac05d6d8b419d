#pragma once
// The twelve hexadecimal texts of the internal parameters dialog, one per field.
#include <array>
#include <cstddef>
#include <string>

enum class InternalField : std::size_t {
    VoltageCalibration,   // 1012, read-only
    CurrentCalibration,   // 1013, read-only
    PowerCalibration,     // 1014, read-only
    EnergyCalibration,    // 1015, read-only
    EnergyConstant,       // 1016, read-only
    PulseThreshold,       // 1017, read-only
    StartThreshold,       // 1018, read-only
    ModuleNumber,         // 1019, editable, digits only
    PulseRate,            // 1020, editable, digits only
    AngleCorrection,      // 1021, editable, digits only
    PowerCompensation,    // 1022, editable
    CurrentCompensation,  // 1023, editable
};
constexpr std::size_t InternalFieldCount = 12;

using InternalTexts = std::array<std::string, InternalFieldCount>;

inline std::string& TextOf(InternalTexts& texts, InternalField f)
{
    return texts[static_cast<std::size_t>(f)];
}
inline const std::string& TextOf(const InternalTexts& texts, InternalField f)
{
    return texts[static_cast<std::size_t>(f)];
}
