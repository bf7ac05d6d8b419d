// The reader's output: the window's readouts for the text, and the
// row each format writes.
#include "reader/ReadingFormat.h"

#include <gtest/gtest.h>

namespace {
// Only power, energy and alarm status vary. The other fields are fixed, so every reading scales to
// 230.1 V, 50.0 Hz and power factor 1.00, as the text test below shows.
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

// One scaling case: the raw power, energy and alarm status, and the texts, energy unit and alarm
// flag the scaled reading must show.
struct ScaleCase {
    uint32_t power;
    uint32_t energy;
    uint16_t alarmStatus;
    const char* powerText;
    const char* energyText;
    const char* energyUnits;
    bool alarmOn;
};

// Gives gtest a readable name for a failing case, built from its raw inputs.
void PrintTo(const ScaleCase& c, std::ostream* os)
{
    *os << "power " << c.power << ", energy " << c.energy << ", alarm " << c.alarmStatus;
}

class ReadingScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ReadingScale, FollowsTheWindowsSwitches)
{
    const ScaleCase& c = GetParam();
    // Of picks one scaled quantity. FormatGaugeValue gives its digits alone, since the unit is
    // held apart in units.
    const ScaledReading r = ScaleReading(Values(c.power, c.energy, c.alarmStatus));
    EXPECT_EQ(FormatGaugeValue(r.Of(Quantity::Power)), c.powerText);
    EXPECT_EQ(FormatGaugeValue(r.Of(Quantity::Energy)), c.energyText);
    EXPECT_EQ(r.Of(Quantity::Energy).units, c.energyUnits);
    EXPECT_EQ(r.alarmOn, c.alarmOn);
}

// The cases sit on the switch points. Power 9999 shows as 999.9, and 10000 as 1000 without a
// decimal. Energy stays in Wh up to 9999 and shows as 10.00 kWh at 10000. 123456 Wh rounds to
// 123.46 kWh. Here only 0xFFFF reads as alarm on, while 0xFFFE and 1 read as off.
INSTANTIATE_TEST_SUITE_P(PowerEnergyAlarm, ReadingScale,
                         ::testing::Values(ScaleCase{9999, 9999, 0xFFFF, "999.9", "9999", "Wh", true},
                                           ScaleCase{10000, 10000, 0xFFFE, "1000", "10.00", "kWh", false},
                                           ScaleCase{12345, 123456, 1, "1234", "123.46", "kWh", false},
                                           ScaleCase{0, 0, 0, "0.0", "0", "Wh", false}));

// Values are right-aligned in one column with the unit after a space. The power factor has no
// unit.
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

// A fixed instant in milliseconds, so the time column is the same on every run; its milliseconds
// show as .789.
const std::chrono::system_clock::time_point When{std::chrono::milliseconds(1714559696789)};

TEST(OutputRow, TextSeparatesReadingsAndLeavesFailedReadsToStderr)
{
    const Reading answered = Reading::Answered(When, Values(12345, 123456, 0));
    const std::string seven = FormatReadingText(ScaleReading(Values(12345, 123456, 0)));
    EXPECT_EQ(OutputPreamble(OutputFormat::Text), "");
    // The third argument marks the first row: every later text row starts with a blank line to set
    // its block apart.
    EXPECT_EQ(OutputRow(OutputFormat::Text, answered, true), seven);
    EXPECT_EQ(OutputRow(OutputFormat::Text, answered, false), "\n" + seven);
    const Reading failed = Reading::Failed(When, ExchangeResult::Failed(ExchangeError::CrcMismatch));
    EXPECT_EQ(OutputRow(OutputFormat::Text, failed, false), "");
}

TEST(OutputRow, MachineFormatsWriteEveryReadOnItsOwnLine)
{
    const Reading failed = Reading::Failed(When, ExchangeResult::Failed(ExchangeError::CrcMismatch));
    // A failed CSV row keeps its time, leaves the value and alarm fields empty, and ends with the
    // error text and a short error kind.
    EXPECT_EQ(OutputPreamble(OutputFormat::Csv),
              "time,voltage_v,current_a,power_w,energy_wh,frequency_hz,power_factor,alarm,error,error_kind\n");
    EXPECT_EQ(OutputRow(OutputFormat::Csv, failed, true), "2024-05-01T10:34:56.789Z,,,,,,,,CRC mismatch,crc\n");
    // JSON writes one object per line, and a failed read's object has no value keys at all.
    EXPECT_EQ(OutputPreamble(OutputFormat::Json), "");
    EXPECT_EQ(OutputRow(OutputFormat::Json, failed, true),
              "{\"time\":\"2024-05-01T10:34:56.789Z\",\"error\":\"CRC mismatch\",\"error_kind\":\"crc\"}\n");
}

// A reading from a module of a bus, as a run hands it on.
Reading FromModule(Reading reading, uint8_t address, const std::string& name)
{
    reading.module = BusModule{address, name, "Kitchen"};
    return reading;
}

TEST(OutputRow, OnABusEveryRowNamesItsModule)
{
    const Reading answered = FromModule(Reading::Answered(When, Values(12345, 123456, 0)), 3, "kitchen");
    const Reading failed =
        FromModule(Reading::Failed(When, ExchangeResult::Failed(ExchangeError::OtherAddress)), 12, "");
    // A name column is added when any module has a name, only an address column when all names are
    // empty, and none for an empty list.
    const std::vector<BusModule> named{{3, "kitchen", ""}, {12, "", ""}};
    const ModuleColumns columns = ModuleColumnsFor(named);
    EXPECT_EQ(columns, ModuleColumns::AddressAndName);
    EXPECT_EQ(ModuleColumnsFor({{3, "", ""}, {12, "", ""}}), ModuleColumns::Address);
    EXPECT_EQ(ModuleColumnsFor({}), ModuleColumns::None);

    EXPECT_EQ(OutputPreamble(OutputFormat::Csv, columns),
              "time,address,name,voltage_v,current_a,power_w,energy_wh,frequency_hz,power_factor,alarm,error,"
              "error_kind\n");
    // Machine formats keep raw precision: 1234.5 W and 123456 Wh, where the text shows 1234 W and
    // 123.46 kWh.
    EXPECT_EQ(OutputRow(OutputFormat::Csv, answered, true, columns),
              "2024-05-01T10:34:56.789Z,3,kitchen,230.1,65.536,1234.5,123456,50.0,1.00,false,,\n");
    // The empty name still takes its CSV field, so the row keeps the header's column count.
    EXPECT_EQ(OutputRow(OutputFormat::Csv, failed, true, columns),
              "2024-05-01T10:34:56.789Z,12,,,,,,,,,reply from another address,other_address\n");
    EXPECT_EQ(OutputPreamble(OutputFormat::Csv, ModuleColumns::Address),
              "time,address,voltage_v,current_a,power_w,energy_wh,frequency_hz,power_factor,alarm,error,error_kind\n");
    EXPECT_EQ(OutputRow(OutputFormat::Csv, failed, true, ModuleColumns::Address),
              "2024-05-01T10:34:56.789Z,12,,,,,,,,reply from another address,other_address\n");

    EXPECT_EQ(OutputRow(OutputFormat::Json, answered, true, columns),
              "{\"time\":\"2024-05-01T10:34:56.789Z\",\"address\":3,\"name\":\"kitchen\",\"voltage_v\":230.1,"
              "\"current_a\":65.536,\"power_w\":1234.5,\"energy_wh\":123456,\"frequency_hz\":50.0,"
              "\"power_factor\":1.00,\"alarm\":false}\n");
    // JSON drops the name key when the name is empty.
    EXPECT_EQ(OutputRow(OutputFormat::Json, failed, true, columns),
              "{\"time\":\"2024-05-01T10:34:56.789Z\",\"address\":12,\"error\":\"reply from another address\","
              "\"error_kind\":\"other_address\"}\n");

    const std::string seven = FormatReadingText(ScaleReading(Values(12345, 123456, 0)));
    // On a bus each text block is headed by name and address; the blank line of a later row comes
    // before that heading.
    EXPECT_EQ(OutputRow(OutputFormat::Text, answered, true, columns), "kitchen (address 3)\n" + seven);
    EXPECT_EQ(OutputRow(OutputFormat::Text, answered, false, columns), "\nkitchen (address 3)\n" + seven);
}
} // namespace
