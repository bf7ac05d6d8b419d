// vevozi-read on a bus of simulated modules at 9600 baud, the simulator pacing its replies at
// the line speed: the round time of eight modules read back to back against their exchanges'
// time on the line, what one silent module among them adds to a round, the reader's CPU at
// eight modules every second, and a scan of all 247 addresses.
// Usage: bench_bus [--rounds N] [--cpu-seconds S]   (defaults: 100 rounds, 60 s)
#include "bench/Figures.h"
#include "cli/ArgumentNumber.h"
#include "reader/BusTiming.h"
#include "tests/support/ChildProcess.h"
#include "platform/UniqueFd.h"
#include "tests/support/TempDirectory.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace std::chrono;

namespace {
constexpr uint32_t Baud = 9600;
constexpr std::size_t Modules = 8;
constexpr double RoundTolerance = 0.05;
constexpr double CpuTargetPercent = 0.5;
constexpr double ScanTargetSeconds = 15;
constexpr milliseconds StartWithin{10000};
constexpr milliseconds StopWithin{5000};
constexpr std::size_t TimeColumnWidth = 24;   // "2024-05-01T10:34:56.789Z"
constexpr double TimeResolutionMs = 1;         // the rows' times are whole milliseconds

unsigned long Argument(int argc, char** argv, const char* name, unsigned long fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return ParseDecimalNumber(argv[i + 1], 1, 100000).value_or(fallback);
    return fallback;
}

// The simulated bus: one simulator process playing the modules at `addresses`.
class SimulatedBus {
public:
    explicit SimulatedBus(const std::string& addresses)
        : sim_({VEVOZI_SIM_BINARY, "--link", link_, "--pace", "--baud", std::to_string(Baud), "--address", addresses})
    {
        ready_ = sim_.WaitForOutput("Ctrl-C stops", StartWithin);
    }
    ~SimulatedBus()
    {
        sim_.Signal(SIGTERM);
        (void)sim_.Finish(StopWithin);
    }
    bool Ready() const { return ready_; }
    const std::string& Link() const { return link_; }

private:
    TempDirectory dir_;
    const std::string link_ = dir_ / "COM1";
    ChildProcess sim_;
    bool ready_ = false;
};

double IsoSeconds(const std::string& t)
{
    std::tm tm{};
    if (::strptime(t.c_str(), "%Y-%m-%dT%H:%M:%S", &tm) == nullptr)
        return 0;
    return static_cast<double>(::timegm(&tm)) + std::atoi(t.c_str() + 20) / 1000.0;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median time from one round's first read to the next one's, in ms, from the reader's CSV
// (time,address,...): a round starts at each row of the first address.
double MedianRoundMs(const std::string& csv, const std::string& firstAddress)
{
    std::istringstream in(csv);
    std::vector<double> starts;
    for (std::string row; std::getline(in, row);)
        if (row.size() > TimeColumnWidth && row.compare(TimeColumnWidth, firstAddress.size() + 2, "," + firstAddress + ",") == 0)
            starts.push_back(IsoSeconds(row.substr(0, TimeColumnWidth)));
    std::vector<double> rounds;
    for (std::size_t i = 1; i < starts.size(); ++i)
        rounds.push_back(1000 * (starts[i] - starts[i - 1]));
    return Median(rounds);
}

// Rounds of the modules at `read` read back to back (--interval 1) against the bus.
double RoundMs(const SimulatedBus& bus, const std::string& read, unsigned long rounds)
{
    const ProcessResult run = RunTool({VEVOZI_READ_BINARY, "--device", bus.Link(), "--address", read, "--csv",
                                       "--interval", "1", "--count", std::to_string(rounds)},
                                      {}, milliseconds(rounds * 2000));
    if (!run.exited)
        std::fprintf(stderr, "bench_bus: the reader did not end: %s\n", run.err.c_str());
    return MedianRoundMs(run.out, read.substr(0, read.find_first_of(",-")));
}

// CPU time of process `pid` so far, in seconds (utime and stime from /proc/PID/stat).
double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::stoull(field);   // field 14 utime, 15 stime
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}
} // namespace

int main(int argc, char** argv)
{
    const unsigned long rounds = Argument(argc, argv, "--rounds", 100);
    const seconds cpuFor{Argument(argc, argv, "--cpu-seconds", 60)};
    BusTiming simulated;
    simulated.moduleTurnaround = microseconds(0);   // the simulator answers at once
    const double wireRoundMs = duration<double, std::milli>(RoundTime(Modules, Baud, simulated)).count();
    const double timeoutMs =
        duration<double, std::milli>(BusReplyTimeouts(Baud).readTotalConstant + 2 * BusReplyTimeouts(Baud).readTotalPerByte)
            .count();
    bool pass = true;
    {
        SimulatedBus bus("1-8");
        if (!bus.Ready()) {
            std::fprintf(stderr, "bench_bus: the simulator did not start (does it take --address 1-8?)\n");
            return EXIT_FAILURE;
        }
        const double roundMs = RoundMs(bus, "1-8", rounds);
        std::printf("eight modules at 9600 baud: %.2f ms on the line a round (exchanges, 3.5-character gaps)\n",
                    wireRoundMs);
        pass &= ReportWithin("round of 8, back to back", roundMs, wireRoundMs, wireRoundMs * RoundTolerance, "ms");

        // Module 9 is not there: the same round with one silent module.
        const double silentRoundMs = RoundMs(bus, "1-7,9", rounds);
        pass &= ReportAtMost("added by one silent module", silentRoundMs - roundMs, timeoutMs + TimeResolutionMs, "ms");

        const UniqueFd devNull(::open("/dev/null", O_WRONLY | O_CLOEXEC));
        ChildProcess reader({VEVOZI_READ_BINARY, "--device", bus.Link(), "--address", "1-8", "--csv", "--interval", "1000"},
                            {}, ChildOutput{devNull.Get(), devNull.Get()});
        const auto start = steady_clock::now();
        const double cpuStart = ProcessCpuSeconds(reader.Pid());
        while (steady_clock::now() - start < cpuFor && reader.Running())
            ::usleep(200000);
        const double cpu = ProcessCpuSeconds(reader.Pid()) - cpuStart;
        const double elapsed = duration<double>(steady_clock::now() - start).count();
        reader.Signal(SIGTERM);
        (void)reader.Finish(StopWithin);
        pass &= ReportBelow("reader CPU, 8 modules every second", 100 * cpu / elapsed, CpuTargetPercent, "%");
    }
    {
        SimulatedBus bus("1,3,5-8");
        const auto start = steady_clock::now();
        const ProcessResult scan =
            RunTool({VEVOZI_READ_BINARY, "--scan", "--device", bus.Link(), "--address", "1-247"}, {}, seconds(60));
        const double took = duration<double>(steady_clock::now() - start).count();
        std::printf("%s", scan.out.c_str());
        pass &= ReportAtMost("scan of 247 addresses", took, ScanTargetSeconds, "s");
    }
    return pass ? EXIT_SUCCESS : EXIT_FAILURE;
}
