// vevozi-read and vevozi-sim on a hostile day for their outputs: a full disk under a file that
// holds older lines (stdout and stderr appended to it), another process appending to the same
// file, a CSV appended to a file that holds rows, descriptors 1 and 2 closed at the start, and
// a stop while stdout or stderr is a pipe nobody reads.
#include "modbus/ModbusProtocol.h"
#include "tests/support/BlockedPipe.h"
#include "tests/support/TinyFileSystem.h"
#include "tests/support/WaitUntil.h"
#include "tests/tools/ReaderOutput.h"
#include "transport/LineObserver.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>

using namespace reader_test;
namespace fs = std::filesystem;

namespace {
const std::string Simulator = VEVOZI_SIM_BINARY;
constexpr std::size_t DiskBytes = 8192;
const std::string Older = "{\"older\":\"line\"}\n";
const Bytes MeasurementRequest{0xF8, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x64, 0x64};
// A stop ends a program within a second, plus the read under way; a loaded machine gets twice that.
constexpr milliseconds StopWithin{2000};

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

UniqueFd OpenForAppending(const std::string& path)
{
    return UniqueFd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));   // as the shell's >>
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// SIGTERM, and the program's end: soon, by itself, with exit status 0.
ProcessResult StopNow(ChildProcess& program)
{
    const auto signalled = steady_clock::now();
    program.Signal(SIGTERM);
    const ProcessResult run = program.Finish(RunWithin);
    EXPECT_LT(steady_clock::now() - signalled, StopWithin) << "held up by its outputs";
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS);
    return run;
}

// Which output goes to the full file; the other is captured.
enum class Appended { Stdout, Stderr };

struct FullCase {
    const char* name;
    std::vector<std::string> options;
    Appended appended;
};

void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }

class ReaderOnAFullDisk : public ReaderProgram, public ::testing::WithParamInterface<FullCase> {};

TEST_P(ReaderOnAFullDisk, KeepsTheOlderLinesWhole)
{
    const TinyFileSystem disk(DiskBytes);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    // 30 bytes free: less than any row, header, trace line or summary.
    const std::string older = disk.Fill("log", Older, 30);
    const UniqueFd file = OpenForAppending(disk / "log");
    ASSERT_TRUE(file.Valid());
    const bool toStdout = GetParam().appended == Appended::Stdout;
    ChildOutput output;
    (toStdout ? output.out : output.err) = file.Get();
    std::vector<std::string> argv{Reader, "--device", sim.DevicePath(), "--interval", "20"};
    argv.insert(argv.end(), GetParam().options.begin(), GetParam().options.end());
    ChildProcess reader(argv, {}, output);
    const ProcessResult run = reader.Finish(RunWithin);

    const std::string text = Slurp(disk / "log");
    EXPECT_EQ(text.size(), older.size()) << "ends: " << text.substr(text.size() - std::min<std::size_t>(text.size(), 200));
    EXPECT_TRUE(text == older) << "the older lines changed";
    if (toStdout) {
        EXPECT_EQ(run.exitCode, ExitFailed);
        EXPECT_EQ(LinesOf(run.err).front(), "vevozi-read: cannot write to standard output: No space left on device")
            << run.err;
    } else {
        EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << "stderr is not the run's output";
        EXPECT_EQ(LinesOf(run.out).size(), 3u) << run.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ReaderOnAFullDisk,
    ::testing::Values(FullCase{"JsonOnStdout", {"--json", "--count", "3"}, Appended::Stdout},
                      FullCase{"CsvOnStdout", {"--csv", "--count", "3"}, Appended::Stdout},
                      FullCase{"TextOnStdout", {"--count", "3"}, Appended::Stdout},
                      FullCase{"TraceOnStderr", {"--json", "--trace", "--count", "3"}, Appended::Stderr}),
    [](const ::testing::TestParamInfo<FullCase>& p) { return std::string(p.param.name); });

TEST_F(ReaderProgram, OnAFullDiskLeavesAnotherProcesssLinesAlone)
{
    const TinyFileSystem disk(2 * DiskBytes);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const std::string older = disk.Fill("log", Older, DiskBytes);   // half the disk
    const std::string path = disk / "log";
    const UniqueFd file = OpenForAppending(path);
    ASSERT_TRUE(file.Valid());
    // A second logger on the same file: a line every few ms, each one it got out whole named on
    // its stdout.
    ChildProcess other({"/bin/bash", "-c",
                        "for ((i = 0; ; i++)); do printf 'other-%06d\\n' $i >> \"$0\" && echo $i; sleep 0.005; done",
                        path});
    ChildProcess reader({Reader, "--device", sim.DevicePath(), "--json", "--interval", "10"}, {},
                        ChildOutput{file.Get(), ChildOutput::Captured});
    const ProcessResult run = reader.Finish(RunWithin);
    other.Signal(SIGTERM);
    const ProcessResult appended = other.Finish(RunWithin);

    EXPECT_EQ(run.exitCode, ExitFailed) << "the disk filled up: " << run.err;
    const std::string text = Slurp(path);
    EXPECT_TRUE(text.compare(0, older.size(), older) == 0) << "the older lines changed";
    const std::vector<std::string> written = LinesOf(appended.out);
    ASSERT_GT(written.size(), 10u) << "the other process wrote alongside";
    for (const std::string& n : written)
        EXPECT_EQ(Count(text, "other-" + std::string(6 - std::min<std::size_t>(6, n.size()), '0') + n + "\n"), 1u)
            << "line " << n << " of the other process";
    // Every row the reader wrote is whole (the other's lines may be cut short by the full disk:
    // those are its own).
    static const std::regex RowShape(R"(\{"time":"[^"]+","voltage_v":230\.1,[^\n{}]*\}\n)");
    const auto rows = std::distance(std::sregex_iterator(text.begin(), text.end(), RowShape), std::sregex_iterator());
    const std::size_t reads = std::stoul(SummaryOf(run.err).substr(std::string("vevozi-read: ").size()));
    EXPECT_EQ(static_cast<std::size_t>(rows), reads - 1) << "all but the last read's row, which did not fit: " << run.err;
    if (run.err.find("bytes of the line stay in the file") == std::string::npos) {
        EXPECT_EQ(Count(text, "{\"t"), reads - 1) << "no part of a row, unless the message says so";
    }
}

struct AppendCase {
    const char* name;
    const char* held;        // what the file holds before the reader appends
    const char* separator;   // what comes between that and the reader's rows
    bool header;
};

void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }

class ReaderCsvAppended : public ReaderProgram, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(ReaderCsvAppended, StartsWithAHeaderOnlyInAnEmptyFile)
{
    TempDirectory dir;
    const std::string path = dir / "log.csv";
    { std::ofstream(path, std::ios::binary) << GetParam().held; }
    const UniqueFd file = OpenForAppending(path);
    ASSERT_TRUE(file.Valid());
    ChildProcess reader({Reader, "--device", sim.DevicePath(), "--csv", "--count", "2", "--interval", "20"}, {},
                        ChildOutput{file.Get(), ChildOutput::Captured});
    const ProcessResult run = reader.Finish(RunWithin);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;

    const std::string text = Slurp(path);
    const std::string before = std::string(GetParam().held) + GetParam().separator;
    ASSERT_EQ(text.compare(0, before.size(), before), 0) << text;
    const std::vector<CsvRecord> added = CsvOf(text.substr(before.size()));
    ASSERT_EQ(added.size(), GetParam().header ? 3u : 2u) << text;
    EXPECT_EQ(added.front() == CsvHeader, GetParam().header) << text;
    EXPECT_EQ(added.back().at(1), "230.1");
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReaderCsvAppended,
    ::testing::Values(AppendCase{"Empty", "", "", true},
                      AppendCase{"HoldingRows", "time,voltage_v\n2024-05-01T10:00:00.000Z,230.0\n", "", false},
                      AppendCase{"EndingInACutRow", "time,voltage_v\n2024-05-01T10:00:00.000Z,23", "\n", false}),
    [](const ::testing::TestParamInfo<AppendCase>& p) { return std::string(p.param.name); });

// The bytes the module took from the line, as the simulator's reads got them.
class LineBytes final : public LineObserver {
public:
    void Sent(const uint8_t*, std::size_t) override {}
    void Received(const uint8_t* bytes, std::size_t count) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.insert(received_.end(), bytes, bytes + count);
    }
    Bytes Received()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

private:
    std::mutex mutex_;
    Bytes received_;
};

class ReaderWithoutStdoutAndStderr : public ReaderProgram {
protected:
    ReaderWithoutStdoutAndStderr() { sim.SetLineObserver(&line); }   // before SetUp starts the module
    LineBytes line;
};

TEST_F(ReaderWithoutStdoutAndStderr, SendsTheModuleOnlyRequests)
{
    // As a service manager or cron may start it: >&- 2>&-. The port must not become stdout or
    // stderr, or the header, the rows and the trace would go to the module.
    ChildProcess reader({Reader, "--device", sim.DevicePath(), "--csv", "--trace", "--count", "3", "--interval", "20"},
                        {}, ChildOutput{ChildOutput::Closed, ChildOutput::Closed});
    const ProcessResult run = reader.Finish(RunWithin);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS);
    Bytes three;
    for (int i = 0; i < 3; ++i)
        three.insert(three.end(), MeasurementRequest.begin(), MeasurementRequest.end());
    const Bytes received = line.Received();
    EXPECT_EQ(received, three) << std::string(received.begin(), received.end());
}

TEST(SimulatorWithoutStdoutAndStderr, ServesItsLinkWithNothingElseOnTheLine)
{
    TempDirectory dir;
    const std::string link = dir / "COM1";
    ChildProcess sim({Simulator, "--link", link}, {}, ChildOutput{ChildOutput::Closed, ChildOutput::Closed});
    ASSERT_TRUE(WaitUntil([&] { return fs::is_symlink(link); }, RunWithin));
    for (int fd : {STDOUT_FILENO, STDERR_FILENO})
        EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(sim.Pid()) + "/fd/" + std::to_string(fd)), "/dev/null")
            << "descriptor " << fd;
    {
        HostLine host(link);
        const Bytes reply = host.Exchange(MeasurementRequest);
        ASSERT_EQ(reply.size(), 25u) << std::string(reply.begin(), reply.end());
        EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 3), (Bytes{0xF8, 0x04, 0x14}));
    }
    StopNow(sim);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

struct BlockedCase {
    const char* name;
    bool stdoutBlocked;
    bool stderrBlocked;
};

void PrintTo(const BlockedCase& c, std::ostream* os) { *os << c.name; }

class ReaderStopWhileBlocked : public ReaderProgram, public ::testing::WithParamInterface<BlockedCase> {};

TEST_P(ReaderStopWhileBlocked, EndsWithinASecond)
{
    BlockedPipe blocked;
    ASSERT_TRUE(blocked.Full());
    ChildOutput output;
    if (GetParam().stdoutBlocked)
        output.out = blocked.WriteEnd();
    if (GetParam().stderrBlocked)
        output.err = blocked.WriteEnd();
    ChildProcess reader({Reader, "--device", sim.DevicePath(), "--json", "--trace", "--interval", "1"}, {}, output);
    // The first read is done: its trace line or its row is what waits for the pipe now.
    ASSERT_TRUE(WaitUntil([&] { return sim.RequestCount(modbus::FnReadInput) >= 1; }, RunWithin));
    const ProcessResult run = StopNow(reader);
    if (!GetParam().stderrBlocked) {
        EXPECT_EQ(SummaryOf(run.err).rfind("vevozi-read: ", 0), 0u) << "the summary, as stderr takes it: " << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, ReaderStopWhileBlocked,
                         ::testing::Values(BlockedCase{"Stdout", true, false}, BlockedCase{"Stderr", false, true},
                                           BlockedCase{"Both", true, true}),
                         [](const ::testing::TestParamInfo<BlockedCase>& p) { return std::string(p.param.name); });

TEST(SimulatorStopWhileBlocked, EndsAndTakesItsLinkAway)
{
    TempDirectory dir;
    const std::string link = dir / "COM1";
    BlockedPipe blocked;
    ASSERT_TRUE(blocked.Full());
    ChildProcess sim({Simulator, "--link", link}, {}, ChildOutput{blocked.WriteEnd(), blocked.WriteEnd()});
    // The link is there: the announcement after it is what waits for the pipe now.
    ASSERT_TRUE(WaitUntil([&] { return fs::is_symlink(link); }, RunWithin));
    StopNow(sim);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}
} // namespace
