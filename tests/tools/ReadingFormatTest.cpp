// The reader's output: the window's scaling through capturing gauges, then text and CSV.
#include "tools/reader/ReadingFormat.h"

#include <gtest/gtest.h>

namespace {
MeasurementValues Values(uint32_t power, uint32_t energy, uint16_t alarmStatus)
{
    MeasurementValues v;
    v.voltage = 2301;
    v.current = 0x00010000;  // high register 1, low 0: 65.536 A
    v.power = power;
    v.energy = energy;
    v.frequency = 500;
    v.powerFactor = 100;
    v.alarmStatus = alarmStatus;
    return v;
}

struct ScaleCase {
    uint32_t power;
    uint32_t energy;
    uint16_t alarmStatus;
    const char* powerText;
    const char* energyText;
    const char* energyUnits;
    bool alarmOn;
};

void PrintTo(const ScaleCase& c, std::ostream* os)
{
    *os << "power " << c.power << ", energy " << c.energy << ", alarm " << c.alarmStatus;
}

class ReadingScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ReadingScale, FollowsTheWindowsSwitches)
{
    const ScaleCase& c = GetParam();
    const ScaledReading r = ScaleReading(Values(c.power, c.energy, c.alarmStatus));
    EXPECT_EQ(FormatGaugeValue(r.Of(GaugeId::Power)), c.powerText);
    EXPECT_EQ(FormatGaugeValue(r.Of(GaugeId::Energy)), c.energyText);
    EXPECT_EQ(r.Of(GaugeId::Energy).units, c.energyUnits);
    EXPECT_EQ(r.alarmOn, c.alarmOn);
}

INSTANTIATE_TEST_SUITE_P(PowerEnergyAlarm, ReadingScale,
                         ::testing::Values(ScaleCase{9999, 9999, 0xFFFF, "999.9", "9999", "Wh", true},
                                           ScaleCase{10000, 10000, 0xFFFE, "1000", "10.00", "kWh", false},
                                           ScaleCase{12345, 123456, 1, "1234", "123.46", "kWh", false},
                                           ScaleCase{0, 0, 0, "0.0", "0", "Wh", false}));

TEST(ReadingText, AlignsTheSixReadoutsAndTheAlarm)
{
    const ScaledReading r = ScaleReading(Values(12345, 123456, 0xFFFF));
    EXPECT_EQ(FormatReadingText(r),
              "Voltage            230.1 V\n"
              "Current           65.536 A\n"
              "Power               1234 W\n"
              "Energy            123.46 kWh\n"
              "Frequency           50.0 Hz\n"
              "Power Factor        1.00\n"
              "Alarm                 on\n");
}

TEST(ReadingCsv, RowMatchesTheHeader)
{
    const ScaledReading r = ScaleReading(Values(9999, 9999, 0));
    const std::chrono::system_clock::time_point when{std::chrono::milliseconds(1714559696789)};
    EXPECT_EQ(CsvHeader(), "time,voltage_V,current_A,power_W,energy,energy_units,frequency_Hz,power_factor,alarm\n");
    EXPECT_EQ(FormatReadingCsv(r, when), "2024-05-01T10:34:56.789Z,230.1,65.536,999.9,9999,Wh,50.0,1.00,off\n");
}

TEST(ReadingCsv, TimestampKeepsLeadingZeros)
{
    const std::chrono::system_clock::time_point when{std::chrono::milliseconds(1704067205007)};
    EXPECT_EQ(FormatIsoTimestamp(when), "2024-01-01T00:00:05.007Z");
}
} // namespace
