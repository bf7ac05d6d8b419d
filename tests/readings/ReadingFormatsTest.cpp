// Readings in fixed units as CSV and JSON Lines, read back with real parsers: the units never
// switch, every value keeps the module's full resolution, a failed read keeps its place.
#include "platform/IsoTime.h"
#include "readings/FixedUnits.h"
#include "readings/ReadingCsv.h"
#include "readings/ReadingJson.h"
#include "tests/readings/StrictCsv.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace std::chrono;

namespace {
const system_clock::time_point When{milliseconds(1714559696789)};   // 2024-05-01T10:34:56.789Z

// Raw counts as the module sends them; the expected texts show their scaling: voltage 2301 becomes
// 230.1, current 70196 becomes 70.196, frequency 500 becomes 50.0 and power factor 98 becomes
// 0.98. Power and energy vary per case, and the alarm status defaults to 0.
MeasurementValues Values(uint32_t power, uint32_t energy, uint16_t alarmStatus = 0)
{
    MeasurementValues v;
    v.voltage = 2301;
    v.current = 70196;
    v.power = power;
    v.energy = energy;
    v.frequency = 500;
    v.powerFactor = 98;
    v.alarmStatus = alarmStatus;
    return v;
}

// Failures are recorded without stopping the test; if the text is not a JSON object, object()
// returns an empty one, so the key checks that follow fail as well.
QJsonObject ParsedJson(const std::string& line)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
    EXPECT_TRUE(doc.isObject()) << line;
    return doc.object();
}

// One answered reading: its raw power, energy and alarm counts, and the exact text each should be
// written as.
struct FixedCase {
    const char* name;
    uint32_t power;
    uint32_t energy;
    uint16_t alarmStatus;
    const char* powerW;     // as written: the tenth kept above 999.9 W
    const char* energyWh;   // whole Wh on both sides of 10000
    const char* alarm;
};

void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.name; }

class FixedUnitRow : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedUnitRow, CsvParsesBackInFixedUnits)
{
    const FixedCase& c = GetParam();
    // The header is prepended to a single row, so the strict parser must return exactly two
    // records.
    const std::string text =
        ReadingCsvHeader() + FormatReadingCsv(Reading::Answered(When, Values(c.power, c.energy, c.alarmStatus)));
    const auto records = ParseStrictCsv(text);
    ASSERT_TRUE(records.has_value()) << text;
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ(records->at(0), (CsvRecord{"time", "voltage_v", "current_a", "power_w", "energy_wh",
                                         "frequency_hz", "power_factor", "alarm", "error", "error_kind"}));
    // An answered read leaves the error and error_kind columns empty but still present, so every
    // row has ten columns.
    EXPECT_EQ(records->at(1), (CsvRecord{"2024-05-01T10:34:56.789Z", "230.1", "70.196", c.powerW, c.energyWh,
                                         "50.0", "0.98", c.alarm, "", ""}));
}

TEST_P(FixedUnitRow, JsonParsesBackAsNumbersInFixedUnits)
{
    const FixedCase& c = GetParam();
    const std::string line = FormatReadingJson(Reading::Answered(When, Values(c.power, c.energy, c.alarmStatus)));
    EXPECT_EQ(line.find('\n'), std::string::npos) << "one line per reading";
    const QJsonObject o = ParsedJson(line);
    // QJsonObject keeps its keys sorted, so this list is alphabetical, not the order they were
    // written in; an answered read has no error keys.
    EXPECT_EQ(o.keys(), (QStringList{"alarm", "current_a", "energy_wh", "frequency_hz", "power_factor", "power_w",
                                     "time", "voltage_v"}));
    EXPECT_EQ(o["time"].toString(), "2024-05-01T10:34:56.789Z");
    EXPECT_DOUBLE_EQ(o["voltage_v"].toDouble(), 230.1);
    EXPECT_DOUBLE_EQ(o["current_a"].toDouble(), 70.196);
    // Power and energy are checked against the same texts the CSV test expects, so both formats
    // must give equal numbers.
    EXPECT_DOUBLE_EQ(o["power_w"].toDouble(), std::stod(c.powerW));
    EXPECT_DOUBLE_EQ(o["energy_wh"].toDouble(), std::stod(c.energyWh));
    EXPECT_DOUBLE_EQ(o["frequency_hz"].toDouble(), 50.0);
    EXPECT_DOUBLE_EQ(o["power_factor"].toDouble(), 0.98);
    ASSERT_TRUE(o["alarm"].isBool());
    EXPECT_EQ(o["alarm"].toBool(), std::string(c.alarm) == "true");
}

// Power 9999 tenths gives 999.9 and 10000 gives 1000.0, keeping one decimal; energy stays whole
// Wh. 0xFFFFFFFF gives 429496729.5 W and 4294967295 Wh. Alarm status 0xFFFF gives true, while 0
// and 1 give false.
INSTANTIATE_TEST_SUITE_P(
    AcrossTheWindowsSwitches, FixedUnitRow,
    ::testing::Values(FixedCase{"BelowTheSwitches", 9999, 9999, 0, "999.9", "9999", "false"},
                      FixedCase{"AtTheSwitches", 10000, 10000, 0xFFFF, "1000.0", "10000", "true"},
                      FixedCase{"KilowattsKeepTheirTenth", 12345, 123456, 1, "1234.5", "123456", "false"},
                      FixedCase{"Zero", 0, 0, 0, "0.0", "0", "false"},
                      FixedCase{"LargestCounts", 0xFFFFFFFF, 0xFFFFFFFF, 0, "429496729.5", "4294967295", "false"}),
    [](const ::testing::TestParamInfo<FixedCase>& p) { return std::string(p.param.name); });

struct DecimalCase {
    uint64_t raw;
    int decimals;
    const char* text;
};

TEST(FixedDecimal, PadsTheFractionAndNeverRounds)
{
    // Short values are padded with leading zeros: 5 with 3 decimals gives 0.005, and 0 with 2
    // gives 0.00. With 0 decimals no point is written, so 9999 stays 9999.
    const DecimalCase cases[] = {
        {2301, 1, "230.1"}, {5, 3, "0.005"}, {70196, 3, "70.196"}, {0, 2, "0.00"}, {100, 2, "1.00"}, {9999, 0, "9999"},
    };
    for (const DecimalCase& c : cases)
        EXPECT_EQ(FixedDecimal(c.raw, c.decimals), c.text) << c.raw << " with " << c.decimals;
}

// Error words as a failed read may carry them, including what CSV and JSON must escape.
class FailedRow : public ::testing::TestWithParam<std::string> {};

// A read that failed has no values, only its time, its error words and a CRC-mismatch kind, which
// is written out as crc.
Reading FailedWith(const std::string& words)
{
    return Reading{When, std::nullopt, words, ExchangeError::CrcMismatch};
}

TEST_P(FailedRow, CsvKeepsTheColumnsWithTheValuesEmpty)
{
    // No header is written here, so the single failed row is the only record.
    const auto records = ParseStrictCsv(FormatReadingCsv(FailedWith(GetParam())));
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ(records->at(0),
              (CsvRecord{"2024-05-01T10:34:56.789Z", "", "", "", "", "", "", "", GetParam(), "crc"}));
}

TEST_P(FailedRow, JsonCarriesOnlyTheTimeAndTheError)
{
    const std::string line = FormatReadingJson(FailedWith(GetParam()));
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const QJsonObject o = ParsedJson(line);
    // A failed read carries no value keys at all, only the three listed here in sorted order.
    EXPECT_EQ(o.keys(), (QStringList{"error", "error_kind", "time"}));
    EXPECT_EQ(o["error"].toString().toStdString(), GetParam());
    EXPECT_EQ(o["error_kind"].toString().toStdString(), "crc");
}

INSTANTIATE_TEST_SUITE_P(Errors, FailedRow,
                         ::testing::Values("no reply or reply too short", "port failure",
                                           "say \"hi\", then \\ leave", "line\nbreak\tand\x01control"));

// 1704067205007 ms must keep the leading zeros in 05.007, and one millisecond before the epoch
// must show .999 of the previous second, not a negative fraction.
TEST(IsoTimestamp, KeepsLeadingZerosAndWholeMillisecondsAroundTheEpoch)
{
    EXPECT_EQ(FormatIsoTimestamp(system_clock::time_point{milliseconds(1704067205007)}), "2024-01-01T00:00:05.007Z");
    EXPECT_EQ(FormatIsoTimestamp(system_clock::time_point{milliseconds(-1)}), "1969-12-31T23:59:59.999Z");
}
} // namespace
