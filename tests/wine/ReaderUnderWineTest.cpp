// vevozi-read.exe run under Wine as a technician runs it on Windows, against the simulated
// module on a pseudo-terminal that the prefix reaches as a COM port (the simulator publishes
// its link as dosdevices/com<n>): CSV and JSON rows, a silent module's time-out, a short and a
// bad-CRC reply, the simulator killed mid-run, and Ctrl+C. A Linux program: CTest in the
// Windows build runs it with VEVOZI_WINE, VEVOZI_READ_EXE and WINEPREFIX set.
#include "platform/UniqueFd.h"
#include "tests/readings/StrictCsv.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SimulatorFixture.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <sstream>

using namespace std::chrono;

namespace {
constexpr milliseconds RunWithin{30000};
constexpr int ExitFailed = 1;
// COM ports of their own: the port's tests use COM20.
constexpr const char* ModuleCom = "COM21";
constexpr const char* KilledCom = "COM22";

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Where Wine finds COM<n> in the prefix.
std::string ComLink(const std::string& com)
{
    std::string name = com;
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return Variable("WINEPREFIX") + "/dosdevices/" + name;
}

std::vector<std::string> Reader(std::vector<std::string> args)
{
    args.insert(args.begin(), {Variable("VEVOZI_WINE"), Variable("VEVOZI_READ_EXE")});
    return args;
}

std::vector<CsvRecord> CsvRowsOf(const std::string& text)
{
    std::vector<CsvRecord> records = ParseStrictCsv(text).value_or(std::vector<CsvRecord>{});
    const CsvRecord header{"time", "voltage_v", "current_a", "power_w", "energy_wh",
                           "frequency_hz", "power_factor", "alarm", "error", "error_kind"};
    if (records.empty() || records.front() != header) {
        ADD_FAILURE() << "no CSV header in: " << text;
        return {};
    }
    records.erase(records.begin());
    return records;
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

const CsvRecord ScriptedColumns{"230.1", "65.536", "1234.5", "123456", "50.0", "1.00", "false", "", ""};

// The module as COM21, with fixed readings.
class ReaderUnderWine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Variable("VEVOZI_WINE").empty() || Variable("VEVOZI_READ_EXE").empty() ||
                     Variable("WINEPREFIX").empty())
            << "run by CTest in the Windows build";
        sim.SetScriptedReadings(ScriptedReading(12345, 123456));
        ASSERT_TRUE(sim.Start()) << sim.Error();
    }

    ModuleSimulator sim{SimulatorOptions{ComLink(ModuleCom)}};
};
} // namespace

TEST_F(ReaderUnderWine, WritesCsvRowsForEveryRead)
{
    const ProcessResult run = RunTool(Reader({"--device", ModuleCom, "--csv", "--count", "3", "--interval", "200"}), {},
                                      RunWithin);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    const std::vector<CsvRecord> rows = CsvRowsOf(run.out);
    ASSERT_EQ(rows.size(), 3u) << run.out;
    for (const CsvRecord& row : rows)
        EXPECT_EQ(CsvRecord(row.begin() + 1, row.end()), ScriptedColumns);
    EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 3u);
    EXPECT_EQ(LinesOf(run.err).back().rfind("vevozi-read: 3 reads, 3 answered, 0 failed (0.0 % loss)", 0), 0u)
        << run.err;
}

TEST_F(ReaderUnderWine, WritesJsonLinesAndTracesTheFrames)
{
    const ProcessResult run = RunTool(Reader({"--device", ModuleCom, "--json", "--trace"}), {}, RunWithin);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    const std::vector<std::string> lines = LinesOf(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out;
    const nlohmann::json reading = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(reading.at("voltage_v"), 230.1);
    EXPECT_EQ(reading.at("power_w"), 1234.5);
    EXPECT_EQ(reading.at("energy_wh"), 123456);
    EXPECT_EQ(reading.at("alarm"), false);
    const std::vector<std::string> trace = LinesOf(run.err);
    ASSERT_EQ(trace.size(), 2u) << run.err;
    EXPECT_NE(trace[0].find(" TX F8 04 00 00 00 0A 64 64"), std::string::npos) << trace[0];
    EXPECT_NE(trace[1].find(" RX F8 04 14 "), std::string::npos) << trace[1];
    EXPECT_NE(trace[1].find("(ok)"), std::string::npos) << trace[1];
}

// Each fault as the module's reply: a failed row of its kind, and exit status 1. A silent
// module costs the port's whole read time-out (1000 ms and 20 ms for each byte asked).
struct FaultCase {
    const char* name;
    FaultKind kind;
    const char* errorKind;
    milliseconds atLeast;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class ReaderFaultsUnderWine : public ReaderUnderWine, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ReaderFaultsUnderWine, FailedReadIsARowOfItsKind)
{
    sim.SetFault(Fault{GetParam().kind, 0, std::nullopt, std::nullopt});
    const auto start = steady_clock::now();
    const ProcessResult run = RunTool(Reader({"--device", ModuleCom, "--csv"}), {}, RunWithin);
    const auto took = duration_cast<milliseconds>(steady_clock::now() - start);
    EXPECT_EQ(run.exitCode, ExitFailed) << run.err;
    const std::vector<CsvRecord> rows = CsvRowsOf(run.out);
    ASSERT_EQ(rows.size(), 1u) << run.out;
    EXPECT_EQ(rows[0].at(1), "");
    EXPECT_EQ(rows[0].at(9), GetParam().errorKind) << run.out;
    EXPECT_NE(run.err.find("COM21: Failed to read! "), std::string::npos) << run.err;
    EXPECT_GE(took, GetParam().atLeast);
}

INSTANTIATE_TEST_SUITE_P(Faults, ReaderFaultsUnderWine,
                         ::testing::Values(FaultCase{"silent", FaultKind::Silent, "no_reply", milliseconds(1000)},
                                           FaultCase{"short", FaultKind::ShortReply, "short_reply", milliseconds(0)},
                                           FaultCase{"badcrc", FaultKind::BadCrc, "crc", milliseconds(0)}),
                         [](const ::testing::TestParamInfo<FaultCase>& row) { return std::string(row.param.name); });

// Ctrl+C reaches the reader through the console's control handler (Wine turns SIGINT into
// it): the run ends after the read under way, with its summary and exit status 0.
TEST_F(ReaderUnderWine, CtrlCEndsTheRunWithItsSummary)
{
    ChildProcess reader(Reader({"--device", ModuleCom, "--csv", "--interval", "200"}));
    ASSERT_TRUE(reader.WaitForOutputCount("\n", 3, RunWithin)) << reader.OutputSoFar();
    reader.Signal(SIGINT);
    const ProcessResult run = reader.Finish(milliseconds(10000));
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    EXPECT_EQ(LinesOf(run.err).back().rfind("vevozi-read: ", 0), 0u) << run.err;
    EXPECT_GE(CsvRowsOf(run.out).size(), 2u);
}

// The simulator, a process of its own, killed with kill -9 while the reader runs: the reads
// after it fail (the line hung up, then the port does not open), each a row, and the run ends
// by its count with exit status 1. Wine reopens the link's terminal by its name: the test
// holds that terminal to the end, so that its number is not given to another program's
// terminal (another test's, running meanwhile) for the reader to write into.
TEST(ReaderUnderWineKilledModule, ReadsAfterTheModuleIsKilledFailAndTheRunGoesOn)
{
    const std::string link = ComLink(KilledCom);
    ChildProcess simulator({VEVOZI_SIM_BINARY, "--link", link});
    ASSERT_TRUE(simulator.WaitForOutput("linked as", RunWithin)) << simulator.OutputSoFar();
    const UniqueFd heldTerminal(::open(link.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(heldTerminal.Valid()) << link;
    ChildProcess reader(Reader({"--device", KilledCom, "--csv", "--count", "6", "--interval", "300"}));
    ASSERT_TRUE(reader.WaitForOutputCount("\n", 2, RunWithin)) << reader.OutputSoFar();
    simulator.Signal(SIGKILL);
    (void)simulator.Finish(milliseconds(5000));

    const ProcessResult run = reader.Finish(RunWithin);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, ExitFailed) << run.err;
    const std::vector<CsvRecord> rows = CsvRowsOf(run.out);
    ASSERT_EQ(rows.size(), 6u) << run.out;
    EXPECT_EQ(rows.front().at(9), "");
    EXPECT_EQ(rows.back().at(9), "port") << run.out;
    EXPECT_NE(run.err.find("6 reads"), std::string::npos) << run.err;
    // What kill -9 left behind: the link and its lock file.
    std::error_code ec;
    std::filesystem::remove(link, ec);
    std::filesystem::remove(link + ".lock", ec);
}
