// vevozi-read left logging against the simulated module at the real line speed, with a fault on
// the line every few seconds: the reader must never exit, fail exactly the reads the faults
// spoiled, keep its period and keep its memory and descriptors flat.
// Usage: bench_reader_soak [--minutes M] [--fault-every S] [--interval MS]
//        (defaults: 10 minutes, a fault every 4 s, a read every 500 ms)
#include "bench/Figures.h"
#include "tests/support/ChildProcess.h"
#include "cli/ArgumentNumber.h"
#include "tools/sim/ModuleSimulator.h"
#include "platform/UniqueFd.h"

#include <array>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <unistd.h>

using namespace std::chrono;

namespace {
constexpr seconds WarmUp{5};
constexpr seconds MetWithin{10};   // a fault spoils the next read, at most one interval away
constexpr milliseconds StopWithin{5000};
constexpr double PeriodTolerancePercent = 0.1;
constexpr double MemoryGrowthMb = 1.0;
constexpr std::size_t TimeColumnWidth = 24;   // "2024-05-01T10:34:56.789Z"

// One fault for one reply, in turn: each kind that spoils a reply on the line, also the whole
// frames with a valid CRC that still are no answer (another function, a wrong byte count) and an
// exception with a wrong CRC.
Fault NextFault(unsigned i)
{
    static constexpr std::array<std::pair<FaultKind, unsigned>, 8> Kinds{{
        {FaultKind::Silent, 0}, {FaultKind::ShortReply, 0}, {FaultKind::BadCrc, 0},
        {FaultKind::Exception, 4}, {FaultKind::Noise, 5},
        {FaultKind::WrongFunction, 3}, {FaultKind::WrongByteCount, 4}, {FaultKind::BadException, 2},
    }};
    const auto& [kind, value] = Kinds[i % Kinds.size()];
    return Fault{kind, value, std::nullopt, 1u};
}

unsigned long Argument(int argc, char** argv, const char* name, unsigned long fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return ParseArgumentNumber(argv[i + 1], 1, 24UL * 3600 * 1000).value_or(fallback);
    return fallback;
}

long StatusFieldKiB(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

long OpenDescriptors(pid_t pid)
{
    long n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

long long IsoMilliseconds(const std::string& t)
{
    std::tm tm{};
    if (::strptime(t.c_str(), "%Y-%m-%dT%H:%M:%S", &tm) == nullptr)
        return 0;
    return static_cast<long long>(::timegm(&tm)) * 1000 + std::atoi(t.c_str() + 20);
}

// The reader's CSV as it arrives: rows, failed rows, the first and last row's time.
class RowCounter {
public:
    explicit RowCounter(int fd) : fd_(fd) {}

    // Takes what arrives within `within`.
    void Pump(milliseconds within)
    {
        const auto deadline = steady_clock::now() + within;
        for (;;) {
            const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
                return;
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0)
                return;
            pending_.append(chunk, static_cast<std::size_t>(n));
            for (std::size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1))
                Take(pending_.substr(0, end));
        }
    }
    // Takes rows until one more read was answered, so that the port is open for a sample.
    void PumpUntilAnswered(milliseconds within)
    {
        const unsigned long answered = rows_ - failed_;
        const auto deadline = steady_clock::now() + within;
        while (rows_ - failed_ == answered && steady_clock::now() < deadline)
            Pump(milliseconds(100));
    }
    unsigned long Rows() const { return rows_; }
    unsigned long Failed() const { return failed_; }
    long long SpanMs() const { return lastMs_ - firstMs_; }

private:
    void Take(const std::string& row)
    {
        if (row.rfind("time,", 0) == 0 || row.size() < TimeColumnWidth)
            return;
        const long long ms = IsoMilliseconds(row.substr(0, TimeColumnWidth));
        if (rows_++ == 0)
            firstMs_ = ms;
        lastMs_ = ms;
        if (row.back() != ',')
            ++failed_;   // the error column is filled
    }

    int fd_;
    std::string pending_;
    unsigned long rows_ = 0;
    unsigned long failed_ = 0;
    long long firstMs_ = 0;
    long long lastMs_ = 0;
};

// "..., 3 slots skipped" (or "1 slot skipped") in the reader's summary line.
unsigned long SkippedSlots(const std::string& summary)
{
    std::size_t at = summary.find(" slots skipped");
    if (at == std::string::npos)
        at = summary.find(" slot skipped");
    const std::size_t number = at == std::string::npos ? std::string::npos : summary.rfind(' ', at - 1);
    return number == std::string::npos ? 0 : std::strtoul(summary.c_str() + number + 1, nullptr, 10);
}

std::string LastLineOf(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::string last;
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    return last;
}
} // namespace

int main(int argc, char** argv)
{
    const minutes runFor{Argument(argc, argv, "--minutes", 10)};
    const seconds faultEvery{Argument(argc, argv, "--fault-every", 4)};
    const unsigned long intervalMs = Argument(argc, argv, "--interval", 500);

    ModuleSimulator sim(SimulatorOptions{"", 9600, true});
    if (!sim.Start()) {
        std::fprintf(stderr, "bench_reader_soak: simulator: %s\n", sim.Error().c_str());
        return EXIT_FAILURE;
    }
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return EXIT_FAILURE;
    const UniqueFd rowsIn(fds[0]);
    UniqueFd rowsOut(fds[1]);
    char errPath[] = "/tmp/vevozi-reader-soak-XXXXXX";
    const UniqueFd errFile(::mkstemp(errPath));
    ChildProcess reader({VEVOZI_READ_BINARY, "--device", sim.DevicePath(), "--csv", "--interval",
                         std::to_string(intervalMs)},
                        {}, ChildOutput{rowsOut.Get(), errFile.Get()});
    rowsOut.Reset();   // the reader's copy only, so that its end shows
    RowCounter rows(rowsIn.Get());

    rows.Pump(WarmUp);
    rows.PumpUntilAnswered(MetWithin);
    const long rssStart = StatusFieldKiB(reader.Pid(), "VmRSS:");
    const long fdsStart = OpenDescriptors(reader.Pid());
    const auto start = steady_clock::now();
    unsigned faults = 0;
    unsigned long met = 0;
    while (steady_clock::now() - start < runFor && reader.Running()) {
        rows.Pump(faultEvery);
        const unsigned long failedBefore = rows.Failed();
        sim.SetFault(NextFault(faults++));
        const auto deadline = steady_clock::now() + MetWithin;
        while (rows.Failed() == failedBefore && steady_clock::now() < deadline && reader.Running())
            rows.Pump(milliseconds(100));
        met += rows.Failed() > failedBefore ? 1 : 0;
    }
    rows.PumpUntilAnswered(MetWithin);
    const bool ranThrough = reader.Running();
    const long rssEnd = StatusFieldKiB(reader.Pid(), "VmRSS:");
    const long fdsEnd = OpenDescriptors(reader.Pid());
    reader.Signal(SIGTERM);
    const ProcessResult end = reader.Finish(StopWithin);
    rows.Pump(milliseconds(200));
    const std::string summary = LastLineOf(errPath);
    ::unlink(errPath);

    const double periods = static_cast<double>(rows.Rows() - 1 + SkippedSlots(summary));
    const double meanPeriod = static_cast<double>(rows.SpanMs()) / periods;
    std::printf("reader soak: %.1f min, %lu rows (%lu failed), %u faults injected, %lu met\n%s\n",
                duration<double, std::ratio<60>>(steady_clock::now() - start).count(), rows.Rows(), rows.Failed(),
                faults, met, summary.c_str());
    bool pass = ReportAtMost("reader exits during the run", ranThrough ? 0 : 1, 0, "");
    pass &= ReportAtMost("failed reads beyond faults met", std::fabs(static_cast<double>(rows.Failed()) -
                                                                     static_cast<double>(met)), 0, "");
    pass &= ReportAtMost("faults injected but not met", static_cast<double>(faults - met), 0, "");
    pass &= ReportWithin("mean period", meanPeriod, static_cast<double>(intervalMs),
                         static_cast<double>(intervalMs) * PeriodTolerancePercent / 100, "ms");
    pass &= ReportAtMost("memory growth", static_cast<double>(rssEnd - rssStart) / 1024.0, MemoryGrowthMb, "MB");
    pass &= ReportAtMost("open descriptors added", static_cast<double>(fdsEnd - fdsStart), 0, "");
    pass &= ReportAtMost("ends other than by itself with status 0 on SIGTERM",
                         end.exited && end.exitCode == 0 ? 0 : 1, 0, "");
    std::printf("memory %ld KiB -> %ld KiB, descriptors %ld -> %ld\n", rssStart, rssEnd, fdsStart, fdsEnd);
    return pass ? EXIT_SUCCESS : EXIT_FAILURE;
}
