#pragma once
// The ten input registers decoded into raw quantities (units as the module counts them).
#include "modbus/ModuleBlocks.h"

constexpr uint16_t AlarmOnStatus = 0xFFFF;

struct MeasurementValues {
    uint16_t voltage = 0;      // 0.1 V
    uint32_t current = 0;      // 0.001 A
    uint32_t power = 0;        // 0.1 W
    uint32_t energy = 0;       // 1 Wh
    uint16_t frequency = 0;    // 0.1 Hz
    uint16_t powerFactor = 0;  // 0.01
    uint16_t alarmStatus = 0;  // AlarmOnStatus: power alarm on

    bool AlarmOn() const { return alarmStatus == AlarmOnStatus; }
};

MeasurementValues DecodeMeasurement(const MeasurementRecord& record);
