#pragma once
// One reading as the reader prints it on stdout: as aligned text, each readout as the window
// shows it (core/Readouts), or as a row of the machine formats (readings/: fixed units, CSV,
// JSON Lines, InfluxDB line protocol). Pure functions.
#include "core/Readouts.h"
#include "reader/ReaderArguments.h"
#include "readings/Reading.h"
#include "readings/ReadingCsv.h"

#include <array>
#include <string>
#include <vector>

struct ScaledReading {
    std::array<ReadoutState, QuantityCount> readouts;  // in Quantity order
    bool alarmOn = false;                              // the power digits turned red

    const ReadoutState& Of(Quantity quantity) const { return readouts[static_cast<std::size_t>(quantity)]; }
};

ScaledReading ScaleReading(const MeasurementValues& values);

// A gauge's value with exactly the decimals it was given, e.g. "230.1", "10.00".
std::string FormatGaugeValue(const ReadoutState& readout);
// Seven aligned lines: the six readouts with their units, then the alarm state.
std::string FormatReadingText(const ScaledReading& reading);

// The CSV's columns for the modules read: none for the one module on the line; the address,
// and the name when any module has one.
ModuleColumns ModuleColumnsFor(const std::vector<BusModule>& modules);

// What goes before the first reading: the CSV header; nothing for the others.
std::string OutputPreamble(OutputFormat format, ModuleColumns columns = ModuleColumns::None);
// One reading as its format writes it, newline included. Text: the seven lines, after the
// module's name on a bus ("kitchen (address 3)"), after a blank line unless it is the first
// reading printed; nothing for a failed read (stderr tells of it). CSV, JSON and line protocol:
// one row, also for a failed read; the line protocol tags it with `port`, the device read.
std::string OutputRow(OutputFormat format, const Reading& reading, bool firstPrinted,
                      ModuleColumns columns = ModuleColumns::None, const std::string& port = {});
