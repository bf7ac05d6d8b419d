#include "reader/ReadingFormat.h"

#include "core/MeasurementDisplay.h"
#include "readings/ReadingCsv.h"
#include "readings/ReadingJson.h"

#include <cstdio>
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
    Gauges bound{};
    for (std::size_t i = 0; i < GaugeCount; ++i)
        bound[i] = &gauges[i];
    ShowReading(values, bound);

    ScaledReading scaled;
    for (std::size_t i = 0; i < GaugeCount; ++i)
        scaled.gauges[i] = gauges[i].Reading();
    scaled.alarmOn = scaled.Of(GaugeId::Power).color == GaugeColorRed;
    return scaled;
}

std::string FormatGaugeValue(const GaugeReading& gauge)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", gauge.precision, gauge.value);
    return text;
}

std::string FormatReadingText(const ScaledReading& reading)
{
    std::ostringstream out;
    for (std::size_t i = 0; i < GaugeCount; ++i) {
        const GaugeReading& g = reading.gauges[i];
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

std::string OutputPreamble(OutputFormat format)
{
    return format == OutputFormat::Csv ? ReadingCsvHeader() : std::string();
}

std::string OutputRow(OutputFormat format, const Reading& reading, bool firstPrinted)
{
    switch (format) {
    case OutputFormat::Csv:
        return FormatReadingCsv(reading);
    case OutputFormat::Json:
        return FormatReadingJson(reading) + '\n';
    case OutputFormat::Text:
        break;
    }
    if (!reading.values)
        return {};
    return (firstPrinted ? "" : "\n") + FormatReadingText(ScaleReading(*reading.values));
}
