#pragma once
// The check that the internal parameters dialog runs on OK, free of any widget: each text may
// hold at most as many characters as its field's limit. The characters themselves are not
// looked at; converting the texts is the caller's matter.
#include <array>
#include <string>

#include "dialogs/InternalTexts.h"

// The order in which the fields are read back and checked; the first failure stops the check.
constexpr std::array<InternalField, InternalFieldCount> InternalExchangeOrder = {
    InternalField::PulseRate,           InternalField::ModuleNumber,
    InternalField::AngleCorrection,     InternalField::PowerCompensation,
    InternalField::CurrentCompensation, InternalField::VoltageCalibration,
    InternalField::CurrentCalibration,  InternalField::PowerCalibration,
    InternalField::EnergyCalibration,   InternalField::EnergyConstant,
    InternalField::PulseThreshold,      InternalField::StartThreshold,
};

struct ParameterSetInCheck {
    bool ok = false;
    InternalField failingField = InternalField::PulseRate;  // meaningful only when !ok
    std::string message;                                    // UTF-8; empty when ok
};

// Characters a field takes, both while typing and on OK.
int LengthLimitOf(InternalField field);

// Texts are UTF-8; their length is counted in characters, not bytes.
ParameterSetInCheck ValidateParameterSetIn(const InternalTexts& texts);
