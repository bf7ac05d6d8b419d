/*
 * Checks that ShowReading turns raw MeasurementValues into the exact, ordered settings each gauge
 * of a RecordingView receives. A table of cases each sets one field through With, runs ShowReading
 * into a fresh view, and compares the whole call log of the one gauge the row names. A second test
 * passes two default readings through one view and checks that no gauge is left untouched and that
 * the power gauge is set again on the second reading.
 */
#include "core/MeasurementDisplay.h"
#include "tests/core/RecordingView.h"

#include <gtest/gtest.h>

namespace {
// One table row: the name shown by SCOPED_TRACE, the reading, the gauge whose log is compared, and
// that log's expected calls in order.
struct ReadingCase {
    const char* name;
    MeasurementValues values;
    GaugeId gauge;
    std::vector<std::string> calls;
};

// Starts from a default MeasurementValues and lets a captureless lambda, which converts to this
// plain function pointer, set the one field under test; every other field keeps its default.
MeasurementValues With(void (*set)(MeasurementValues&))
{
    MeasurementValues v;
    set(v);
    return v;
}
} // namespace

TEST(MeasurementDisplay, EachReadingReachesItsGaugeScaled)
{
    // Worked numbers: voltage counts tenths (2301 → 230.1) and current thousandths (65536 →
    // 65.536); power below 10000 keeps precision 1, from 10000 on precision 0 and the tenth is
    // dropped, not rounded (12345 → 1234); energy below 10000 is Wh at precision 0, from 10000 kWh
    // at precision 2 (123456 → 123.456); only alarmStatus 0xFFFF turns the colour from 16776960 to
    // 255.
    const std::vector<ReadingCase> cases = {
        {"voltage 2301", With([](MeasurementValues& v) { v.voltage = 2301; }), GaugeId::Voltage,
         {"value 230.1"}},
        {"voltage 65535", With([](MeasurementValues& v) { v.voltage = 65535; }), GaugeId::Voltage,
         {"value 6553.5"}},
        {"current 65536", With([](MeasurementValues& v) { v.current = 65536; }), GaugeId::Current,
         {"value 65.536"}},
        {"power 9999", With([](MeasurementValues& v) { v.power = 9999; }), GaugeId::Power,
         {"precision 1", "value 999.9", "color 16776960"}},
        {"power 10000", With([](MeasurementValues& v) { v.power = 10000; }), GaugeId::Power,
         {"precision 0", "value 1000", "color 16776960"}},
        {"power 12345 cuts the tenths", With([](MeasurementValues& v) { v.power = 12345; }),
         GaugeId::Power, {"precision 0", "value 1234", "color 16776960"}},
        {"alarm 0xFFFF paints red", With([](MeasurementValues& v) { v.alarmStatus = 0xFFFF; }),
         GaugeId::Power, {"precision 1", "value 0", "color 255"}},
        {"alarm 0xFFFE stays aqua", With([](MeasurementValues& v) { v.alarmStatus = 0xFFFE; }),
         GaugeId::Power, {"precision 1", "value 0", "color 16776960"}},
        {"alarm 1 stays aqua", With([](MeasurementValues& v) { v.alarmStatus = 1; }),
         GaugeId::Power, {"precision 1", "value 0", "color 16776960"}},
        {"energy 9999", With([](MeasurementValues& v) { v.energy = 9999; }), GaugeId::Energy,
         {"precision 0", "units Wh", "value 9999"}},
        {"energy 10000", With([](MeasurementValues& v) { v.energy = 10000; }), GaugeId::Energy,
         {"precision 2", "units kWh", "value 10"}},
        {"energy 123456", With([](MeasurementValues& v) { v.energy = 123456; }), GaugeId::Energy,
         {"precision 2", "units kWh", "value 123.456"}},
        {"frequency 500", With([](MeasurementValues& v) { v.frequency = 500; }),
         GaugeId::Frequency, {"value 50"}},
        {"power factor 100", With([](MeasurementValues& v) { v.powerFactor = 100; }),
         GaugeId::PowerFactor, {"value 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh view for each case, so the log holds one reading's calls only; comparing whole
        // vectors means an extra or reordered call fails too.
        RecordingView view;
        ShowReading(c.values, view.DisplayGauges());
        EXPECT_EQ(view.Gauge(c.gauge).Calls(), c.calls);
    }
}

TEST(MeasurementDisplay, EveryGaugeIsSetOnEveryReading)
{
    RecordingView view;
    ShowReading(MeasurementValues{}, view.DisplayGauges());
    ShowReading(MeasurementValues{}, view.DisplayGauges());
    for (auto& g : view.recorders)
        EXPECT_FALSE(g.Calls().empty());
    // Three calls a reading, twice: the power gauge's precision, value and colour are all set
    // again even when the reading has not changed.
    EXPECT_EQ(view.Gauge(GaugeId::Power).Calls().size(), 6u) << "precision, value, colour twice";
}
