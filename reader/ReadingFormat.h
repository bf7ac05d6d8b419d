#pragma once
// One reading as the reader prints it on stdout: as aligned text scaled by the window's own
// ShowReading, or as a row of the machine formats (readings/: fixed units, CSV, JSON Lines).
// Pure functions.
#include "core/GaugeId.h"
#include "modbus/MeasurementRecord.h"
#include "readings/Reading.h"
#include "reader/CapturingGauge.h"
#include "reader/ReaderArguments.h"

#include <array>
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

// What goes before the first reading: the CSV header; nothing for the others.
std::string OutputPreamble(OutputFormat format);
// One reading as its format writes it, newline included. Text: the seven lines, after a blank
// line unless it is the first reading printed; nothing for a failed read (stderr tells of it).
// CSV and JSON: one row, also for a failed read.
std::string OutputRow(OutputFormat format, const Reading& reading, bool firstPrinted);
