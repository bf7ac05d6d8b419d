#pragma once
// The six whole numbers of the parameter settings dialog, in the order they are validated.
#include <cstdint>

struct ParameterValues {
    uint32_t stdVoltage = 0;    // V
    uint32_t stdCurrent = 0;    // mA
    uint32_t stdPower = 0;      // W
    uint32_t alarmPower = 0;    // W
    uint32_t currentRatio = 0;
    uint32_t address = 0;
};
