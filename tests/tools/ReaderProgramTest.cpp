// vevozi-read run as a technician runs it, against the simulated module.
#include "tests/tools/ReaderOutput.h"
#include "tests/support/TempDirectory.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>

using namespace std::chrono;

using namespace reader_test;

namespace {

const char* const ScriptedText =
    "Voltage            230.1 V\n"
    "Current           70.196 A\n"
    "Power               1234 W\n"
    "Energy            123.46 kWh\n"
    "Frequency           50.0 Hz\n"
    "Power Factor        0.98\n"
    "Alarm                off\n";

// One read with the scripted values, started with --port 7 plus the environment entry from
// ComVariable(7), must print exactly ScriptedText and nothing on standard error.
TEST_F(ReaderProgram, PrintsOneReadingAsTheWindowScalesIt)
{
    const ProcessResult run = RunTool({Reader, "--port", "7"}, {ComVariable(7)}, RunWithin);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    EXPECT_EQ(run.out, ScriptedText);
    EXPECT_EQ(run.err, "");
    // A single read sends exactly one request frame, so the simulator records this one frame and
    // no other.
    EXPECT_EQ(sim.ReceivedRequests(), (std::vector<Frame>{{0xF8, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x64, 0x64}}));
}

TEST_F(ReaderProgram, WritesCsvRowsForEveryRead)
{
    // With --count 3 and --interval 50 the run makes three reads and ends by itself, with no
    // signal needed.
    const ProcessResult run = RunTool(
        {Reader, "--device", sim.DevicePath(), "--csv", "--count", "3", "--interval", "50"}, {}, RunWithin);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    const std::vector<CsvRecord> rows = CsvRowsOf(run.out);
    ASSERT_EQ(rows.size(), 3u) << run.out;
    for (const CsvRecord& row : rows) {
        // Column 0 is the time. The rest are the six values, the alarm as "false", and two empty
        // columns that hold the error and its kind when a read fails.
        EXPECT_TRUE(IsIsoUtcTime(row.at(0))) << row.at(0);
        EXPECT_EQ(CsvRecord(row.begin() + 1, row.end()),
                  (CsvRecord{"230.1", "70.196", "1234.5", "123456", "50.0", "0.98", "false", "", ""}));
    }
    EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 3u);
    // rfind(prefix, 0) == 0 tests that the summary starts with the prefix; the text after "longest
    // outage 0.0 s, " is not checked.
    EXPECT_EQ(SummaryOf(run.err).rfind("vevozi-read: 3 reads, 3 answered, 0 failed (0.0 % loss), longest outage 0.0 s, ", 0),
              0u) << run.err;
}

// Raw counts for the power and energy registers, with the strings CSV must print for them in W and
// Wh.
struct UnitsCase {
    const char* name;
    uint32_t power;
    uint32_t energy;
    const char* powerW;
    const char* energyWh;
};

// gtest prints a parameter through this overload, so a failing case shows only its name.
void PrintTo(const UnitsCase& c, std::ostream* os) { *os << c.name; }

class ReaderUnits : public ReaderProgram, public ::testing::WithParamInterface<UnitsCase> {};

TEST_P(ReaderUnits, CsvAndJsonKeepFixedUnitsWhereTheWindowSwitches)
{
    MeasurementValues values = ScriptedValues();
    // Power counts 0.1 W, so 9999, 10000 and 10001 give 999.9, 1000.0 and 1000.1 W. Energy counts
    // Wh and is printed as the count itself.
    values.power = GetParam().power;
    values.energy = GetParam().energy;
    sim.SetScriptedReadings(values);

    const ProcessResult csv = RunTool({Reader, "--device", sim.DevicePath(), "--csv"}, {}, RunWithin);
    EXPECT_EQ(csv.exitCode, EXIT_SUCCESS) << csv.err;
    const std::vector<CsvRecord> rows = CsvRowsOf(csv.out);
    ASSERT_EQ(rows.size(), 1u) << csv.out;
    EXPECT_EQ(rows[0].at(3), GetParam().powerW);
    EXPECT_EQ(rows[0].at(4), GetParam().energyWh);

    const ProcessResult json = RunTool({Reader, "--device", sim.DevicePath(), "--json"}, {}, RunWithin);
    EXPECT_EQ(json.exitCode, EXIT_SUCCESS) << json.err;
    // JSON output is one object per read on one line, so a single read gives exactly one line.
    ASSERT_EQ(LinesOf(json.out).size(), 1u) << json.out;
    QJsonParseError error{};
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error).object();
    // A parse failure yields an empty object, so the error is checked before any field is read.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
    EXPECT_TRUE(IsIsoUtcTime(o["time"].toString().toStdString()));
    EXPECT_DOUBLE_EQ(o["power_w"].toDouble(), std::stod(GetParam().powerW));
    EXPECT_DOUBLE_EQ(o["energy_wh"].toDouble(), std::stod(GetParam().energyWh));
    EXPECT_DOUBLE_EQ(o["current_a"].toDouble(), 70.196);
    EXPECT_FALSE(o.contains("error"));
}

INSTANTIATE_TEST_SUITE_P(
    AroundTheSwitches, ReaderUnits,
    ::testing::Values(UnitsCase{"Below", 9999, 9999, "999.9", "9999"},
                      UnitsCase{"At", 10000, 10000, "1000.0", "10000"},
                      UnitsCase{"Above", 10001, 10001, "1000.1", "10001"}),
    [](const ::testing::TestParamInfo<UnitsCase>& p) { return std::string(p.param.name); });

TEST_F(ReaderProgram, EndsCleanlyOnInterrupt)
{
    ChildProcess reader({Reader, "--port", "7", "--interval", "50"}, {ComVariable(7)});
    // "Alarm" ends the first reading, and "\n\nVoltage" starts the second after the blank
    // separator line, so the signal comes once the loop has gone round.
    ASSERT_TRUE(reader.WaitForOutput("Alarm", RunWithin));
    ASSERT_TRUE(reader.WaitForOutput("\n\nVoltage", RunWithin)) << "a second reading";
    reader.Signal(SIGINT);
    const ProcessResult run = reader.Finish(RunWithin);
    EXPECT_TRUE(run.exited) << "ended by the signal instead of by itself";
    // With S the size of one reading, n readings joined by newlines take n·S + (n−1) bytes, so the
    // remainder modulo S+1 is S; for two readings that is 2S+1.
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    // Whole readings only: the signal is taken between reads.
    EXPECT_EQ(run.out.size() % (std::string(ScriptedText).size() + 1), std::string(ScriptedText).size());
}

struct ReadFailure {
    const char* name;
    FaultKind kind;
    unsigned value;
    const char* words;
};

void PrintTo(const ReadFailure& c, std::ostream* os) { *os << c.name; }

class ReaderFailure : public ReaderProgram, public ::testing::WithParamInterface<ReadFailure> {};

TEST_P(ReaderFailure, SaysWhenWhereAndWhyInWordsAndExitsNonZero)
{
    Fault fault;
    fault.kind = GetParam().kind;
    fault.value = GetParam().value;
    sim.SetFault(fault);
    const ProcessResult run = RunTool({Reader, "--port", "7"}, {ComVariable(7)}, RunWithin);
    EXPECT_EQ(run.exitCode, ExitFailed);
    EXPECT_EQ(run.out, "");
    const std::string where = " COM7 (" + sim.DevicePath() + "): Failed to read! ";
    ASSERT_GT(run.err.size(), 24u) << run.err;
    // The first 24 characters are the time in the form YYYY-MM-DDTHH:MM:SS.mmmZ (10 + 1 + 12 + 1).
    // After them comes a space, the port and device, and the reason in words.
    EXPECT_TRUE(IsIsoUtcTime(run.err.substr(0, 24))) << run.err;
    EXPECT_EQ(run.err.substr(24), where + GetParam().words + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, ReaderFailure,
    ::testing::Values(ReadFailure{"NoReply", FaultKind::Silent, 0, "no reply or reply too short"},
                      ReadFailure{"CrcMismatch", FaultKind::BadCrc, 0, "CRC mismatch"},
                      ReadFailure{"Exception", FaultKind::Exception, 4, "module exception code 4"}),
    [](const ::testing::TestParamInfo<ReadFailure>& param) { return std::string(param.param.name); });

TEST(ReaderWithoutModule, MissingDeviceFailsWithTheOpenMessage)
{
    TempDirectory dir;
    // A path inside a fresh temporary directory, where this test creates nothing, so opening it
    // fails.
    const std::string missing = dir / "COM4";
    const ProcessResult run = RunTool({Reader, "--port", "4", "--device", missing}, {}, RunWithin);
    EXPECT_EQ(run.exitCode, ExitFailed);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("Failed to open COM-Port! COM4 (" + missing + "): 'open' failed", 0), 0u) << run.err;
}

TEST(ReaderWithoutModule, BadOptionIsAUsageError)
{
    // An unaccepted --baud value must exit with ExitUsage, and the message must name the option.
    const ProcessResult run = RunTool({Reader, "--baud", "300"}, {}, RunWithin);
    EXPECT_EQ(run.exitCode, ExitUsage);
    EXPECT_NE(run.err.find("--baud"), std::string::npos) << run.err;
}
} // namespace
