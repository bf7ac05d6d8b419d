/*
 * Turns one Reading into what stdout prints. ScaleReading builds each quantity's readout from its
 * start state plus whatever update ReadoutsFor gives it, and FormatReadingText lays those readouts
 * out as caption and value columns. OutputRow sends CSV, JSON and line protocol to their
 * formatters and uses the text layout otherwise. OutputPreamble adds the CSV header, and the same
 * ModuleColumns must reach both it and every row so that the header and the rows agree.
 */
#include "reader/ReadingFormat.h"

#include "readings/ReadingCsv.h"
#include "readings/ReadingJson.h"
#include "readings/ReadingLineProtocol.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <sstream>

namespace {
// Captions are left-aligned in 14 characters and values right-aligned in 10, so the alarm line's
// "off" ends in the same column as the numbers above it.
constexpr int CaptionWidth = 14;
constexpr int ValueWidth = 10;
constexpr const char* AlarmCaption = "Alarm";

const char* AlarmText(bool on) { return on ? "on" : "off"; }
} // namespace

ScaledReading ScaleReading(const MeasurementValues& values)
{
    const ReadoutUpdates updates = ReadoutsFor(values);
    ScaledReading scaled;
    for (const QuantityRow& row : Quantities) {
        const auto q = static_cast<std::size_t>(row.quantity);
        // Every readout starts from its quantity's start state, so a quantity for which
        // ReadoutsFor has no update shows that state.
        scaled.readouts[q] = StartState(row.quantity);
        if (updates[q])
            Apply(*updates[q], scaled.readouts[q]);
    }
    scaled.alarmOn = values.AlarmOn();
    return scaled;
}

std::string FormatGaugeValue(const ReadoutState& readout)
{
    char text[64];
    // The precision is passed as an argument: precision 2 with value 10 gives "10.00", and
    // precision 1 with 230.14 gives "230.1".
    std::snprintf(text, sizeof text, "%.*f", readout.precision, readout.value);
    return text;
}

std::string FormatReadingText(const ScaledReading& reading)
{
    std::ostringstream out;
    // readouts[i] is paired with Quantities[i].caption, which matches only while the Quantities
    // table lists the quantities in their enum order.
    for (std::size_t i = 0; i < QuantityCount; ++i) {
        const ReadoutState& g = reading.readouts[i];
        out << std::left << std::setw(CaptionWidth) << Quantities[i].caption << std::right
            << std::setw(ValueWidth) << FormatGaugeValue(g);
        // A readout without units gets no trailing space.
        if (!g.units.empty())
            out << ' ' << g.units;
        out << '\n';
    }
    out << std::left << std::setw(CaptionWidth) << AlarmCaption << std::right << std::setw(ValueWidth)
        << AlarmText(reading.alarmOn) << '\n';
    return out.str();
}

ModuleColumns ModuleColumnsFor(const std::vector<BusModule>& modules)
{
    if (modules.empty())
        return ModuleColumns::None;
    // One named module is enough to add the name column for every module.
    const bool named = std::any_of(modules.begin(), modules.end(), [](const BusModule& m) { return !m.name.empty(); });
    return named ? ModuleColumns::AddressAndName : ModuleColumns::Address;
}

std::string OutputPreamble(OutputFormat format, ModuleColumns columns)
{
    return format == OutputFormat::Csv ? ReadingCsvHeader(columns) : std::string();
}

std::string OutputRow(OutputFormat format, const Reading& reading, bool firstPrinted, ModuleColumns columns,
                      const std::string& port)
{
    switch (format) {
    case OutputFormat::Csv:
        return FormatReadingCsv(reading, columns);
    case OutputFormat::Json:
        return FormatReadingJson(reading) + '\n';
    case OutputFormat::Influx:
        return FormatReadingLineProtocol(reading, port);
    case OutputFormat::Text:
        break;
    }
    // Text prints nothing for a failed read; the run reports the failure on stderr.
    if (!reading.values)
        return {};
    const std::string module = reading.module ? ModuleText(*reading.module) + "\n" : std::string();
    // firstPrinted comes from whether anything was printed yet, so a failed first read does not
    // put a blank line before the first printed reading.
    return (firstPrinted ? "" : "\n") + module + FormatReadingText(ScaleReading(*reading.values));
}
