// vevozi-read left running as a logger: faults ridden out, an adapter unplugged and plugged
// back, the period kept, outputs that go away or fill up, and the wire trace.
#include "Version.h"
#include "modbus/ModbusProtocol.h"
#include "tests/support/OthersTerminal.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TempDirectory.h"
#include "tests/tools/ReaderOutput.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>

using namespace reader_test;
namespace fs = std::filesystem;

namespace {
// Bound on how long a signal may take to end a run; ReaderStop's 60000 ms interval is far longer.
constexpr milliseconds StopWithin{5000};
const std::string Bash = "/bin/bash";

// The rows of a CSV that failed, by their error column.
std::vector<std::string> ErrorsOf(const std::vector<CsvRecord>& rows)
{
    std::vector<std::string> errors;
    // Columns 0 to 7 are the time, the six values and the alarm, so column 8 holds the error text,
    // which is empty on answered rows.
    constexpr std::size_t ErrorColumn = 8;   // after the time, the six values and the alarm
    for (const CsvRecord& row : rows)
        if (!row.at(ErrorColumn).empty())
            errors.push_back(row.at(ErrorColumn));
    return errors;
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    // Each search resumes after the previous match, so matches are counted without overlap; "aaaa"
    // holds "aa" twice.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

unsigned long SkippedSlotsIn(const std::string& summary)
{
    std::smatch m;
    // Reads N from "N slot skipped" or "N slots skipped" in the summary, and gives 0 when no such
    // phrase is found.
    return std::regex_search(summary, m, std::regex(R"((\d+) slots? skipped)")) ? std::stoul(m[1]) : 0;
}

TEST_F(ReaderProgram, RidesOutAFaultEveryFewReads)
{
    ChildProcess reader({Reader, "--device", sim.DevicePath(), "--csv", "--interval", "300", "--count", "12"});
    const std::array<Fault, 3> faults{{{FaultKind::BadCrc, 0, std::nullopt, 1u},
                                       {FaultKind::Silent, 0, std::nullopt, 1u},
                                       {FaultKind::Exception, 4, std::nullopt, 1u}}};
    // Faults are set after 3, 6 and 9 lines of output, so reads 3, 6 and 9 meet them; the error
    // list below shows each fault failing a single read.
    for (std::size_t i = 0; i < faults.size(); ++i) {
        // The header and two more rows each time: a fault every three reads.
        ASSERT_TRUE(reader.WaitForOutputCount("\n", 3 + 3 * i, RunWithin)) << reader.OutputSoFar();
        sim.SetFault(faults[i]);
    }
    const ProcessResult run = reader.Finish(RunWithin);
    EXPECT_EQ(run.exitCode, ExitFailed) << "a --count run with failed reads";
    const std::vector<CsvRecord> rows = CsvRowsOf(run.out);
    EXPECT_EQ(rows.size(), 12u) << run.out;
    EXPECT_EQ(ErrorsOf(rows), (std::vector<std::string>{"CRC mismatch", "no reply or reply too short",
                                                        "module exception code 4"}));
    EXPECT_EQ(Count(run.err, "): Failed to read! "), 3u) << run.err;
    EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 12u);
    // 3 failed of 12 reads is 25.0 % loss, and the other 9 are answered.
    EXPECT_EQ(SummaryOf(run.err).rfind("vevozi-read: 12 reads, 9 answered, 3 failed (25.0 % loss), longest outage ", 0),
              0u) << run.err;
}

TEST_F(ReaderProgram, GivesUpAfterTooManyFailedReadsInARow)
{
    // The fault stays set, so every read fails with a CRC mismatch, and --max-failures 3 stops the
    // run after the third in a row.
    sim.SetFault(Fault{FaultKind::BadCrc, 0, std::nullopt, std::nullopt});
    const ProcessResult run = RunTool(
        {Reader, "--device", sim.DevicePath(), "--csv", "--interval", "50", "--max-failures", "3"}, {}, RunWithin);
    EXPECT_EQ(run.exitCode, ExitFailed);
    EXPECT_EQ(ErrorsOf(CsvRowsOf(run.out)), std::vector<std::string>(3, "CRC mismatch"));
    EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 3u);
    EXPECT_EQ(SummaryOf(run.err).rfind("vevozi-read: 3 reads, 0 answered, 3 failed (100.0 % loss)", 0), 0u)
        << run.err;
}

TEST(ReaderUnplugged, PicksTheAdapterUpAgainWhenItComesBack)
{
    TempDirectory dir;
    const std::string link = dir / "COM1";
    ModuleSimulator adapter(SimulatorOptions{link});
    adapter.SetScriptedReadings(ScriptedValues());
    ASSERT_TRUE(adapter.Start()) << adapter.Error();
    ChildProcess reader({Reader, "--port", "3", "--device", link, "--csv", "--interval", "100"});
    ASSERT_TRUE(reader.WaitForOutputCount(",230.1,", 2, RunWithin)) << reader.OutputSoFar();

    adapter.Stop();   // gone, link and all, as an unplugged adapter's device node
    // Waits for three failed rows whose error is "port failure" and whose last column, the kind,
    // is "port".
    ASSERT_TRUE(reader.WaitForOutputCount(",port failure,port\n", 3, RunWithin)) << reader.OutputSoFar();
    const std::size_t answeredBefore = Count(reader.OutputSoFar(), ",230.1,");
    ASSERT_TRUE(adapter.Start()) << adapter.Error();   // plugged back in, on the same name
    // Two more answered rows after the restart show that the reader reopened the same path by
    // itself.
    ASSERT_TRUE(reader.WaitForOutputCount(",230.1,", answeredBefore + 2, RunWithin)) << reader.OutputSoFar();
    reader.Signal(SIGINT);
    const ProcessResult run = reader.Finish(RunWithin);

    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << "stopped by a signal: " << run.err;
    EXPECT_EQ(Count(run.err, "COM3 (" + link + "): reopened\n"), 1u) << run.err;
    // The hint is printed once for the outage, although a failed row comes in each slot while the
    // adapter is gone.
    EXPECT_EQ(Count(run.err, "hint: plug in the adapter"), 1u) << "once, not once a slot: " << run.err;
    EXPECT_NE(run.err.find("): Failed to read! port failure: 'open' failed"), std::string::npos) << run.err;
    const std::vector<CsvRecord> rows = CsvRowsOf(run.out);
    ASSERT_FALSE(rows.empty());
    // The last column, the error kind, is empty on an answered row.
    EXPECT_EQ(rows.back().back(), "") << "the last read was answered";
}

TEST(ReaderSimulatorKilled, LeavesTheTerminalGivenItsNumberAlone)
{
    TempDirectory dir;
    const std::string link = dir / "COM1";
    ChildProcess sim({VEVOZI_SIM_BINARY, "--link", link});
    ASSERT_TRUE(sim.WaitForOutput("Ctrl-C stops", RunWithin));
    // The terminal the link points at, recorded before the kill so it can be handed to another
    // program afterwards.
    const std::string served = fs::read_symlink(link).string();
    ChildProcess reader({Reader, "--port", "3", "--device", link, "--csv", "--interval", "100"});
    ASSERT_TRUE(reader.WaitForOutputCount("\n", 3, RunWithin)) << "the header and two rows: " << reader.OutputSoFar();

    sim.Signal(SIGKILL);   // no clean-up: its link and lock file stay behind
    sim.Finish(RunWithin);
    ASSERT_TRUE(reader.WaitForOutputCount(",port failure,", 1, RunWithin)) << reader.OutputSoFar();
    // Another program asks for a terminal, is given the number the simulator had, and sets it up.
    const OthersTerminal other(PtyPairAt(served, milliseconds(20000)));
    ASSERT_TRUE(other.Valid()) << served << " was not handed out again";
    const std::size_t rowsBefore = Count(reader.OutputSoFar(), "\n");
    // Three more rows show the reader kept trying reads while the other program holds that
    // terminal. Touched() staying empty shows none of those tries reached it.
    ASSERT_TRUE(reader.WaitForOutputCount("\n", rowsBefore + 3, RunWithin))
        << "reads tried while the number is the other program's: " << reader.OutputSoFar();
    EXPECT_EQ(other.Touched(), "") << "while the reader runs";
    reader.Signal(SIGINT);
    const ProcessResult run = reader.Finish(RunWithin);

    EXPECT_EQ(other.Touched(), "");
    EXPECT_NE(run.err.find("COM3 (" + link + "): Failed to read! port failure: " + link +
                           " is a link its simulator left behind (" + link + ".lock is held by nobody); " + served +
                           " is left alone\nhint: the line behind the name is gone"),
              std::string::npos)
        << run.err;
}

// The module at the real line speed, so that a read takes as long as on the bench (34 ms).
class PacedReader : public ReaderProgram {
protected:
    // The simulator runs at 9600 baud, where one read takes about 34 ms of the 200 ms period.
    PacedReader() : ReaderProgram(SimulatorOptions{"", 9600, true}) {}
};

TEST_F(PacedReader, KeepsThePeriodWithoutDrift)
{
    // 30 periods of 200 ms: a 3 % drift (the read's time added to each period would be 17 %)
    // is 180 ms over the run, far beyond a late wake-up at either end.
    constexpr int Periods = 30;
    constexpr double IntervalMs = 200;
    // 2 ms per period is 60 ms over the 30 periods, well under the 180 ms a 3 % drift would add.
    constexpr double ToleranceMs = 2;   // 1 %
    const ProcessResult run = RunTool({Reader, "--device", sim.DevicePath(), "--csv", "--interval", "200",
                                       "--count", std::to_string(Periods + 1)},
                                      {}, milliseconds(30000));
    ASSERT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    const std::vector<CsvRecord> rows = CsvRowsOf(run.out);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(Periods + 1));
    // The span runs from the first row's time to the last; with 31 rows that is 30 periods, about
    // 6000 ms.
    const double span = static_cast<double>(IsoMilliseconds(rows.back()[0]) - IsoMilliseconds(rows.front()[0]));
    // A slot passed over on a very busy machine still belongs to the period.
    const double periods = Periods + static_cast<double>(SkippedSlotsIn(SummaryOf(run.err)));
    EXPECT_NEAR(span / periods, IntervalMs, ToleranceMs) << run.out;
}

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class ReaderStop : public ReaderProgram, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(ReaderStop, EndsAtOnceDuringALongIntervalWithTheSummary)
{
    ChildProcess reader({Reader, "--device", sim.DevicePath(), "--json", "--interval", "60000"});
    // "}\n" ends the first JSON object, so the signal lands during the 60 s wait that follows it.
    ASSERT_TRUE(reader.WaitForOutput("}\n", RunWithin));
    const auto signalled = steady_clock::now();
    reader.Signal(GetParam().signal);
    const ProcessResult run = reader.Finish(RunWithin);
    EXPECT_LT(steady_clock::now() - signalled, StopWithin) << "waited out the interval";
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS);
    // The whole summary is compared, including "1 read" in the singular and "0 slots skipped".
    EXPECT_EQ(run.err, "vevozi-read: 1 read, 1 answered, 0 failed (0.0 % loss), longest outage 0.0 s, 0 slots skipped\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, ReaderStop,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Terminate", SIGTERM},
                                           SignalCase{"HangUp", SIGHUP}),
                         [](const ::testing::TestParamInfo<SignalCase>& p) { return std::string(p.param.name); });

TEST_F(ReaderProgram, ClosedPipeEndsTheRunQuietly)
{
    // In bash -c, $0 and $1 are the reader and the device. head -2 keeps the header and one row,
    // then closes the pipe, and PIPESTATUS[0] passes on the reader's own exit code.
    const ProcessResult run = RunTool(
        {Bash, "-c", "\"$0\" --device \"$1\" --csv --interval 20 | head -2; exit \"${PIPESTATUS[0]}\"", Reader,
         sim.DevicePath()},
        {}, RunWithin);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    EXPECT_EQ(CsvRowsOf(run.out).size(), 1u) << run.out;
    // The broken pipe must end the run with no write error, yet the summary still appears.
    EXPECT_EQ(run.err.find("cannot write"), std::string::npos) << run.err;
    EXPECT_EQ(SummaryOf(run.err).rfind("vevozi-read: ", 0), 0u) << run.err;
}

struct FullCase {
    const char* name;
    const char* format;
    const char* summary;   // the header fails first; JSON has none, so its first row does
};

void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }

class ReaderFullOutput : public ReaderProgram, public ::testing::WithParamInterface<FullCase> {};

TEST_P(ReaderFullOutput, FailsWithAClearMessage)
{
    // exec makes the reader the process whose exit code is checked, and /dev/full fails every
    // write with "No space left on device".
    const ProcessResult run = RunTool({Bash, "-c", "exec \"$0\" --device \"$1\" \"$2\" --count 3 > /dev/full", Reader,
                                       sim.DevicePath(), GetParam().format},
                                      {}, RunWithin);
    EXPECT_EQ(run.exitCode, ExitFailed);
    EXPECT_EQ(run.err, std::string("vevozi-read: cannot write to standard output: No space left on device\n") +
                           GetParam().summary + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ReaderFullOutput,
    ::testing::Values(
        FullCase{"Csv", "--csv", "vevozi-read: 0 reads, 0 answered, 0 failed (0.0 % loss), longest outage 0.0 s, 0 slots skipped"},
        FullCase{"Json", "--json", "vevozi-read: 1 read, 1 answered, 0 failed (0.0 % loss), longest outage 0.0 s, 0 slots skipped"}),
    [](const ::testing::TestParamInfo<FullCase>& p) { return std::string(p.param.name); });

TEST_F(ReaderProgram, FileThatFillsUpEndsWithWholeRows)
{
    // A file size limit makes the write that crosses it go out only in part.
    TempDirectory dir;
    const std::string file = dir / "log.csv";
    constexpr int LimitBytes = 400;
    // prlimit caps files the reader writes at 400 bytes; the row that crosses the cap is written
    // only in part and then fails with "File too large".
    const ProcessResult run = RunTool(
        {Bash, "-c", "exec prlimit --fsize=" + std::to_string(LimitBytes) + " \"$0\" --device \"$1\" --csv --count 20 --interval 20 > \"$2\"",
         Reader, sim.DevicePath(), file},
        {}, RunWithin);
    EXPECT_EQ(run.exitCode, ExitFailed);
    EXPECT_EQ(LinesOf(run.err).front(), "vevozi-read: cannot write to standard output: File too large") << run.err;
    std::ifstream in(file);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_LT(written.size(), static_cast<std::size_t>(LimitBytes)) << "the row that did not fit was cut off";
    const std::vector<CsvRecord> rows = CsvRowsOf(written);
    // At least two rows fit under the cap, and every row left in the file has the header's full
    // width.
    EXPECT_GE(rows.size(), 2u);
    for (const CsvRecord& row : rows)
        EXPECT_EQ(row.size(), CsvHeader.size());
}

std::string Hex(const Frame& bytes)
{
    std::string text;
    for (uint8_t b : bytes) {
        char hex[4];
        // Upper-case two-digit bytes with a space before each but the first; {0xF8, 0x04} gives
        // "F8 04". The 4-byte buffer holds " XX" and the terminator.
        std::snprintf(hex, sizeof hex, text.empty() ? "%02X" : " %02X", b);
        text += hex;
    }
    return text;
}

struct TraceLine {
    std::string direction;
    std::string hex;
    std::string outcome;
};

std::vector<TraceLine> TraceLinesOf(const std::string& err)
{
    // A trace line is a millisecond UTC time, TX or RX, the bytes, and an optional outcome in
    // parentheses. Lines of any other shape, such as errors and the summary, are skipped.
    static const std::regex Shape(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (TX|RX)((?: [0-9A-F]{2})*)(?: \(([^)]*)\))?$)");
    std::vector<TraceLine> lines;
    for (const std::string& line : LinesOf(err)) {
        std::smatch m;
        if (std::regex_match(line, m, Shape))
            lines.push_back({m[1], m[2].str().empty() ? "" : m[2].str().substr(1), m[3]});
    }
    return lines;
}

TEST_F(ReaderProgram, TraceShowsTheFramesOnTheWireByteForByte)
{
    sim.SetFault(Fault{FaultKind::BadCrc, 0, std::nullopt, 1u});
    const ProcessResult run = RunTool(
        {Reader, "--device", sim.DevicePath(), "--trace", "--csv", "--count", "2", "--interval", "100"}, {}, RunWithin);
    EXPECT_EQ(run.exitCode, ExitFailed) << "the first read failed";
    const std::vector<TraceLine> trace = TraceLinesOf(run.err);
    ASSERT_EQ(trace.size(), 4u) << run.err;
    const std::vector<Frame> requests = sim.ReceivedRequests();
    // Checked before the host's own exchange below, so these two requests are the reader's alone.
    ASSERT_EQ(requests.size(), 2u);
    // The module's good reply, as a host of its own gets it.
    host.emplace(sim.DevicePath());
    const Bytes reply = host->Exchange(requests[1]);
    // 25 bytes, of which the last 2 are the CRC. 3·23 characters of hex cover the first 23 bytes
    // with their trailing space, so the comparison leaves out only the CRC.
    ASSERT_EQ(reply.size(), 25u);

    EXPECT_EQ(trace[0].direction, "TX");
    EXPECT_EQ(trace[0].hex, Hex(requests[0]));
    EXPECT_EQ(trace[0].outcome, "");
    EXPECT_EQ(trace[1].direction, "RX");
    EXPECT_EQ(trace[1].outcome, "CRC");
    EXPECT_EQ(trace[1].hex.substr(0, 3 * 23), Hex(reply).substr(0, 3 * 23)) << "all but the CRC as sent";
    EXPECT_NE(trace[1].hex, Hex(reply));
    EXPECT_EQ(trace[2].direction, "TX");
    EXPECT_EQ(trace[2].hex, Hex(requests[1]));
    EXPECT_EQ(trace[3].direction, "RX");
    EXPECT_EQ(trace[3].hex, Hex(reply));
    EXPECT_EQ(trace[3].outcome, "ok");
}

TEST(ReaderLateReply, IsNeverRecordedAsTheNextReadsValues)
{
    // A far end that puts each request's number into the energy registers and answers the
    // second request 1300 ms late: after the 1040 ms that read waits for a reply, while the
    // next read (at once: --interval 10) waits out the module's 2 s turnaround first. At the
    // real timing, as a technician runs it.
    constexpr milliseconds Late{1300};
    constexpr unsigned Reads = 5;
    constexpr unsigned LateRequest = 2;
    // The peer is called with the request's number n, counted from 1; request 2 is answered 1300
    // ms late and every other at once.
    ScriptedPeer peer([&](uint8_t, unsigned n) {
        return PeerReply{MeasurementReplyWithEnergy(n), n == LateRequest ? Late : milliseconds(0)};
    });
    ASSERT_TRUE(peer.Valid());
    const ProcessResult run = RunTool({Reader, "--device", peer.DevicePath(), "--csv", "--interval", "10", "--count",
                                       std::to_string(Reads), "--trace"},
                                      {}, RunWithin);
    const std::vector<CsvRecord> rows = CsvRowsOf(run.out);
    ASSERT_EQ(rows.size(), Reads) << run.err;
    constexpr std::size_t EnergyColumn = 4;
    constexpr std::size_t KindColumn = 9;
    for (unsigned i = 0; i < Reads; ++i) {
        SCOPED_TRACE("read " + std::to_string(i + 1));
        if (i + 1 == LateRequest) {
            // The late reply comes after the 1040 ms wait, so read 2 counts as no_reply.
            EXPECT_EQ(rows[i].at(KindColumn), "no_reply");
        } else {
            // Row i must carry request i+1's own number; the late reply carries 2 and would show
            // up in read 3's row if it were taken for that read's answer.
            EXPECT_EQ(rows[i].at(EnergyColumn), std::to_string(i + 1)) << "each read's own request's number";
        }
    }
    const std::vector<TraceLine> trace = TraceLinesOf(run.err);
    const auto discarded = std::find_if(trace.begin(), trace.end(), [](const TraceLine& line) {
        return line.direction == "RX" && line.outcome == "discarded";
    });
    ASSERT_NE(discarded, trace.end()) << run.err;
    EXPECT_EQ(discarded->hex, Hex(MeasurementReplyWithEnergy(LateRequest)));
    // The late reply is dropped in the trace before the next TX, so it never meets the next read's
    // request.
    EXPECT_EQ(std::next(discarded)->direction, "TX") << "dropped before the next request";
}

TEST(ReaderVersion, SaysTheBuildsVersion)
{
    const ProcessResult run = RunTool({Reader, "--version"}, {}, RunWithin);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS);
    // The output is the program name, a space and the build's VevoziVersion string.
    EXPECT_EQ(run.out, std::string("vevozi-read ") + VevoziVersion + "\n");
}
} // namespace
