#pragma once
// One measurement as the reader prints it: scaled by the window's own ShowReading, then laid
// out as aligned text or as a CSV row. Pure functions.
#include "app/GaugeId.h"
#include "modbus/MeasurementRecord.h"
#include "tools/reader/CapturingGauge.h"

#include <array>
#include <chrono>
#include <string>

struct ScaledReading {
    std::array<GaugeReading, GaugeCount> gauges;  // in GaugeId order
    bool alarmOn = false;                         // the power digits turned red

    const GaugeReading& Of(GaugeId id) const { return gauges[static_cast<std::size_t>(id)]; }
};

ScaledReading ScaleReading(const MeasurementValues& values);

// A gauge's value with exactly the decimals it was given, e.g. "230.1", "10.00".
std::string FormatGaugeValue(const GaugeReading& gauge);
// Seven aligned lines: the six readouts with their units, then the alarm state.
std::string FormatReadingText(const ScaledReading& reading);
std::string CsvHeader();
// One row: ISO-8601 UTC time, the six values, the energy units, the alarm state.
std::string FormatReadingCsv(const ScaledReading& reading, std::chrono::system_clock::time_point when);
// E.g. "2024-05-01T10:34:56.789Z".
std::string FormatIsoTimestamp(std::chrono::system_clock::time_point when);
