#pragma once
// The check that the parameter settings dialog runs on OK, free of any widget so that it can be
// driven from plain code. Each text is read as a whole number and held against its range; the
// first failure stops the check.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ParameterValues.h"

// The six fields in the order they are checked, which is the order of ParameterValues.
enum class ParameterField : std::size_t {
    StdVoltage,    // read-only
    StdCurrent,    // read-only
    StdPower,      // read-only
    AlarmPower,    // editable
    CurrentRatio,  // hidden
    Address,       // editable
};
constexpr std::size_t ParameterFieldCount = 6;

using ParameterTexts = std::array<std::string, ParameterFieldCount>;

struct ParameterSetCheck {
    bool ok = false;
    ParameterField failingField = ParameterField::StdVoltage;  // meaningful only when !ok
    std::string message;                                       // UTF-8; empty when ok
    ParameterValues values;                                    // complete only when ok
};

uint32_t ValueOf(const ParameterValues& values, ParameterField field);

// Texts indexed by ParameterField.
ParameterSetCheck ValidateParameterSet(const ParameterTexts& texts);
