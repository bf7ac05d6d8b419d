// vevozi-read run as a technician runs it, against the simulated module.
#include "tests/tools/ChildProcess.h"
#include "tests/tools/SimulatorFixture.h"
#include "tests/tools/TempDirectory.h"
#include "transport/ComPortName.h"

#include <cctype>
#include <csignal>
#include <sstream>

using namespace std::chrono;

namespace {
const std::string Reader = VEVOZI_READ_BINARY;
constexpr milliseconds RunWithin{10000};
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

const char* const ScriptedText =
    "Voltage            230.1 V\n"
    "Current           70.196 A\n"
    "Power               1234 W\n"
    "Energy            123.46 kWh\n"
    "Frequency           50.0 Hz\n"
    "Power Factor        0.98\n"
    "Alarm                off\n";

// "2024-05-01T10:34:56.789Z"
bool IsIsoUtcTime(const std::string& t)
{
    const std::string shape = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (t.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(t[i])) != 0;
        if (shape[i] == 'd' ? !digit : t[i] != shape[i])
            return false;
    }
    return true;
}

class ReaderProgram : public RunningSimulator {
protected:
    void SetUp() override
    {
        RunningSimulator::SetUp();
        host.reset();  // the reader is the host here
    }
    std::string ComVariable(int port) const { return ComPortEnvironmentName(port) + "=" + sim.DevicePath(); }
};

TEST_F(ReaderProgram, PrintsOneReadingAsTheWindowScalesIt)
{
    const ProcessResult run = RunTool({Reader, "--port", "7"}, {ComVariable(7)}, RunWithin);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    EXPECT_EQ(run.out, ScriptedText);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(sim.ReceivedRequests(), (std::vector<Frame>{{0xF8, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x64, 0x64}}));
}

TEST_F(ReaderProgram, WritesCsvRowsForEveryRead)
{
    const ProcessResult run = RunTool(
        {Reader, "--device", sim.DevicePath(), "--csv", "--count", "3", "--interval", "50"}, {}, RunWithin);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "time,voltage_V,current_A,power_W,energy,energy_units,frequency_Hz,power_factor,alarm");
    for (int row = 0; row < 3; ++row) {
        ASSERT_TRUE(std::getline(lines, line)) << "row " << row;
        const std::size_t comma = line.find(',');
        EXPECT_TRUE(IsIsoUtcTime(line.substr(0, comma))) << line;
        EXPECT_EQ(line.substr(comma), ",230.1,70.196,1234,123.46,kWh,50.0,0.98,off");
    }
    EXPECT_FALSE(std::getline(lines, line)) << "nothing after the third row";
    EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 3u);
}

TEST_F(ReaderProgram, EndsCleanlyOnInterrupt)
{
    ChildProcess reader({Reader, "--port", "7", "--interval", "50"}, {ComVariable(7)});
    ASSERT_TRUE(reader.WaitForOutput("Alarm", RunWithin));
    ASSERT_TRUE(reader.WaitForOutput("\n\nVoltage", RunWithin)) << "a second reading";
    reader.Signal(SIGINT);
    const ProcessResult run = reader.Finish(RunWithin);
    EXPECT_TRUE(run.exited) << "ended by the signal instead of by itself";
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

TEST_P(ReaderFailure, SaysWhyInWordsAndExitsNonZero)
{
    Fault fault;
    fault.kind = GetParam().kind;
    fault.value = GetParam().value;
    sim.SetFault(fault);
    const ProcessResult run = RunTool({Reader, "--port", "7"}, {ComVariable(7)}, RunWithin);
    EXPECT_EQ(run.exitCode, ExitFailed);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("Failed to read! ") + GetParam().words + "\n");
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
    const std::string missing = dir / "COM4";
    const ProcessResult run = RunTool({Reader, "--port", "4", "--device", missing}, {}, RunWithin);
    EXPECT_EQ(run.exitCode, ExitFailed);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("Failed to open COM-Port! COM4 (" + missing + "): 'OpenCom' failed", 0), 0u) << run.err;
}

TEST(ReaderWithoutModule, BadOptionIsAUsageError)
{
    const ProcessResult run = RunTool({Reader, "--baud", "300"}, {}, RunWithin);
    EXPECT_EQ(run.exitCode, ExitUsage);
    EXPECT_NE(run.err.find("--baud"), std::string::npos) << run.err;
}
} // namespace
