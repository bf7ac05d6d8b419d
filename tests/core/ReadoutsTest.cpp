/*
 * Runs the same table as the measurement display test, but through ReadoutsFor, which yields one
 * optional ReadoutUpdates entry per quantity, and RecordingView::ShowReadouts, which applies each
 * present entry to that quantity's recording gauge. Further tests check the updates alone: each
 * applied with Apply over StartState must give the full expected readout state;
 * EnergyClearedReadouts must touch only the energy readout and keep its precision; and the power
 * update carries an alarm flag set only for alarmStatus 0xFFFF.
 */
#include "core/Readouts.h"
#include "tests/core/RecordingView.h"

#include <gtest/gtest.h>

namespace {
// One row: name for SCOPED_TRACE, reading, the quantity whose gauge log is compared, and the
// expected calls in order.
struct ReadingCase {
    const char* name;
    MeasurementValues values;
    Quantity gauge;
    std::vector<std::string> calls;
};

// Builds a default reading and lets a captureless lambda set one field; the rest stay at their
// defaults.
MeasurementValues With(void (*set)(MeasurementValues&))
{
    MeasurementValues v;
    set(v);
    return v;
}
} // namespace

TEST(Readouts, EachReadingReachesItsGaugeScaled)
{
    const std::vector<ReadingCase> cases = {
        {"voltage 2301", With([](MeasurementValues& v) { v.voltage = 2301; }), Quantity::Voltage,
         {"value 230.1"}},
        {"voltage 65535", With([](MeasurementValues& v) { v.voltage = 65535; }), Quantity::Voltage,
         {"value 6553.5"}},
        {"current 65536", With([](MeasurementValues& v) { v.current = 65536; }), Quantity::Current,
         {"value 65.536"}},
        {"power 9999", With([](MeasurementValues& v) { v.power = 9999; }), Quantity::Power,
         {"precision 1", "value 999.9", "color 16776960"}},
        {"power 10000", With([](MeasurementValues& v) { v.power = 10000; }), Quantity::Power,
         {"precision 0", "value 1000", "color 16776960"}},
        {"power 12345 cuts the tenths", With([](MeasurementValues& v) { v.power = 12345; }),
         Quantity::Power, {"precision 0", "value 1234", "color 16776960"}},
        {"alarm 0xFFFF paints red", With([](MeasurementValues& v) { v.alarmStatus = 0xFFFF; }),
         Quantity::Power, {"precision 1", "value 0", "color 255"}},
        {"alarm 0xFFFE stays aqua", With([](MeasurementValues& v) { v.alarmStatus = 0xFFFE; }),
         Quantity::Power, {"precision 1", "value 0", "color 16776960"}},
        {"alarm 1 stays aqua", With([](MeasurementValues& v) { v.alarmStatus = 1; }),
         Quantity::Power, {"precision 1", "value 0", "color 16776960"}},
        {"energy 9999", With([](MeasurementValues& v) { v.energy = 9999; }), Quantity::Energy,
         {"precision 0", "units Wh", "value 9999"}},
        {"energy 10000", With([](MeasurementValues& v) { v.energy = 10000; }), Quantity::Energy,
         {"precision 2", "units kWh", "value 10"}},
        {"energy 123456", With([](MeasurementValues& v) { v.energy = 123456; }), Quantity::Energy,
         {"precision 2", "units kWh", "value 123.456"}},
        {"frequency 500", With([](MeasurementValues& v) { v.frequency = 500; }),
         Quantity::Frequency, {"value 50"}},
        {"power factor 100", With([](MeasurementValues& v) { v.powerFactor = 100; }),
         Quantity::PowerFactor, {"value 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingView view;
        // ReadoutsFor decides, ShowReadouts applies; a fresh view per row keeps the log to this
        // one reading.
        view.ShowReadouts(ReadoutsFor(c.values));
        EXPECT_EQ(view.Gauge(c.gauge).Calls(), c.calls);
    }
}

TEST(Readouts, EveryGaugeIsSetOnEveryReading)
{
    RecordingView view;
    view.ShowReadouts(ReadoutsFor(MeasurementValues{}));
    view.ShowReadouts(ReadoutsFor(MeasurementValues{}));
    for (auto& g : view.recorders)
        EXPECT_FALSE(g.Calls().empty());
    // Three settings a reading, twice, so power's precision, value and colour are sent again even
    // for an unchanged reading.
    EXPECT_EQ(view.Gauge(Quantity::Power).Calls().size(), 6u) << "precision, value, colour twice";
}

// The decisions alone, as a pure function: what each readout shows after a reading, from
// the readouts' start states.
TEST(Readouts, AReadingGivesEachReadoutItsWholeState)
{
    // Chosen to cross every switch at once: power 12345 is above 10000 (precision 0, shown 1234),
    // energy 123456 is at least 10000 (kWh, 123.456), alarm 0xFFFF changes the power colour;
    // current 4549 → 4.549 and powerFactor 96 → 0.96 show their scales.
    MeasurementValues v;
    v.voltage = 2301;
    v.current = 4549;
    v.power = 12345;
    v.energy = 123456;
    v.frequency = 500;
    v.powerFactor = 96;
    v.alarmStatus = 0xFFFF;
    const ReadoutUpdates updates = ReadoutsFor(v);
    struct Expected {
        Quantity quantity;
        double value;
        int precision;
        const char* units;
        uint32_t color;
    };
    const Expected rows[] = {
        {Quantity::Voltage, 230.1, 1, "V", GaugeColorAqua},
        {Quantity::Current, 4.549, 3, "A", GaugeColorAqua},
        {Quantity::Power, 1234, 0, "W", GaugeColorRed},
        {Quantity::Energy, 123.456, 2, "kWh", GaugeColorAqua},
        {Quantity::Frequency, 50.0, 1, "Hz", GaugeColorAqua},
        {Quantity::PowerFactor, 0.96, 2, "", GaugeColorAqua},
    };
    for (const Expected& e : rows) {
        SCOPED_TRACE(RowOf(e.quantity).caption);
        // Updates are indexed by the quantity's enum value; the ASSERT stops a row whose quantity
        // got no update before it is dereferenced.
        const auto& update = updates[static_cast<std::size_t>(e.quantity)];
        ASSERT_TRUE(update.has_value());
        // The expectations hold after Apply over the readout's start state, so a field an update
        // leaves alone must already be right in StartState.
        ReadoutState state = StartState(e.quantity);
        Apply(*update, state);
        EXPECT_DOUBLE_EQ(state.value, e.value);
        EXPECT_EQ(state.precision, e.precision);
        EXPECT_EQ(state.units, e.units);
        EXPECT_EQ(state.color, e.color);
    }
}

TEST(Readouts, ClearedEnergyTouchesTheEnergyReadoutAloneAndKeepsItsPrecision)
{
    const ReadoutUpdates updates = EnergyClearedReadouts();
    // Walks the whole Quantities table, so any quantity other than energy that gets an update
    // fails by its caption.
    for (const QuantityRow& row : Quantities)
        EXPECT_EQ(updates[static_cast<std::size_t>(row.quantity)].has_value(), row.quantity == Quantity::Energy)
            << row.caption;
    // Starts from a kWh state at precision 2: after the cleared update the value is 0 and the
    // units Wh, yet precision stays 2, unlike a reading of energy 9999, which sets precision 0.
    ReadoutState energy{12.34, 2, "kWh", GaugeColorAqua};
    Apply(*updates[static_cast<std::size_t>(Quantity::Energy)], energy);
    EXPECT_EQ(energy.value, 0.0);
    EXPECT_EQ(energy.units, "Wh");
    EXPECT_EQ(energy.precision, 2);
}

TEST(Readouts, ThePowerCarriesItsAlarmStateForTheWordsBesideTheRedDigits)
{
    MeasurementValues v;
    v.alarmStatus = 0xFFFF;
    // Uses -> on the optional, so a reading must always produce a power update; 0xFFFE is the
    // nearest value that must not count as alarm.
    EXPECT_EQ(ReadoutsFor(v)[static_cast<std::size_t>(Quantity::Power)]->alarm, true);
    v.alarmStatus = 0xFFFE;
    EXPECT_EQ(ReadoutsFor(v)[static_cast<std::size_t>(Quantity::Power)]->alarm, false);
    EXPECT_FALSE(ReadoutsFor(v)[static_cast<std::size_t>(Quantity::Voltage)]->alarm) << "only the power has one";
}
