/*
 * Scales one measurement through the window's ShowReading into CapturingGauges, then lays the
 * captured values out as aligned text or as a CSV row stamped in UTC.
 */
#include "tools/reader/ReadingFormat.h"

#include "app/MeasurementDisplay.h"

#include <cstdio>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <vector>

namespace {
constexpr int CaptionWidth = 14;
constexpr int ValueWidth = 10;
constexpr const char* AlarmCaption = "Alarm";

const char* AlarmText(bool on) { return on ? "on" : "off"; }
} // namespace

ScaledReading ScaleReading(const MeasurementValues& values)
{
    std::vector<CapturingGauge> gauges;
    gauges.reserve(GaugeCount);  // no reallocation: `bound` points into it
    for (const GaugeDefaults& defaults : GaugeStartSettings)
        gauges.emplace_back(defaults);
    // It is indexed as GaugeStartSettings is, so ShowReading writes each readout into the gauge
    // built from its own defaults.
    Gauges bound{};
    for (std::size_t i = 0; i < GaugeCount; ++i)
        bound[i] = &gauges[i];
    ShowReading(values, bound);

    ScaledReading scaled;
    for (std::size_t i = 0; i < GaugeCount; ++i)
        scaled.gauges[i] = gauges[i].Reading();
    // The alarm is read off the colour ShowReading gave the power gauge, not from a separate flag.
    scaled.alarmOn = scaled.Of(GaugeId::Power).color == GaugeColorRed;
    return scaled;
}

std::string FormatGaugeValue(const GaugeReading& gauge)
{
    char text[64];
    // The gauge's precision sets the decimals: 10 with precision 2 prints "10.00".
    std::snprintf(text, sizeof text, "%.*f", gauge.precision, gauge.value);
    return text;
}

std::string FormatReadingText(const ScaledReading& reading)
{
    std::ostringstream out;
    for (std::size_t i = 0; i < GaugeCount; ++i) {
        const GaugeReading& g = reading.gauges[i];
        // Captions take 14 columns on the left and values are right-aligned in 10, so "230.1" gets
        // five spaces before it; setw lasts for one item only.
        out << std::left << std::setw(CaptionWidth) << GaugeStartSettings[i].caption << std::right
            << std::setw(ValueWidth) << FormatGaugeValue(g);
        if (!g.units.empty())
            out << ' ' << g.units;
        out << '\n';
    }
    out << std::left << std::setw(CaptionWidth) << AlarmCaption << std::right << std::setw(ValueWidth)
        << AlarmText(reading.alarmOn) << '\n';
    return out.str();
}

std::string CsvHeader()
{
    // The column order must match FormatReadingCsv, and energy's units get their own column
    // because each row takes them from the gauge.
    return "time,voltage_V,current_A,power_W,energy,energy_units,frequency_Hz,power_factor,alarm\n";
}

std::string FormatReadingCsv(const ScaledReading& reading, std::chrono::system_clock::time_point when)
{
    const GaugeReading& energy = reading.Of(GaugeId::Energy);
    std::ostringstream out;
    out << FormatIsoTimestamp(when) << ',' << FormatGaugeValue(reading.Of(GaugeId::Voltage)) << ','
        << FormatGaugeValue(reading.Of(GaugeId::Current)) << ','
        << FormatGaugeValue(reading.Of(GaugeId::Power)) << ',' << FormatGaugeValue(energy) << ','
        << energy.units << ',' << FormatGaugeValue(reading.Of(GaugeId::Frequency)) << ','
        << FormatGaugeValue(reading.Of(GaugeId::PowerFactor)) << ',' << AlarmText(reading.alarmOn)
        << '\n';
    return out.str();
}

std::string FormatIsoTimestamp(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    const auto sinceEpoch = when.time_since_epoch();
    const std::time_t seconds = static_cast<std::time_t>(duration_cast<std::chrono::seconds>(sinceEpoch).count());
    // This splits the time into whole seconds and the millisecond remainder: 1,500 ms after the
    // epoch gives 1 and 500.
    const auto millis = duration_cast<milliseconds>(sinceEpoch).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // strftime returns the count it wrote, so ".007Z" for 7 ms lands right after the seconds.
    std::snprintf(text + n, sizeof text - n, ".%03lldZ", static_cast<long long>(millis));
    return text;
}
