// vevozi-read on a bus of simulated modules at 9600 baud, the simulator pacing its replies at
// the line speed: the round time of eight modules read back to back against their exchanges'
// time on the line, what one silent module among them adds to a round, the reader's CPU at
// eight modules every second, and a scan of all 247 addresses.
// Usage: bench_bus [--rounds N] [--cpu-seconds S]   (defaults: 100 rounds, 60 s)
#include "bench/Figures.h"
#include "bench/ReaderBench.h"
#include "cli/ArgumentNumber.h"
#include "reader/BusTiming.h"
#include "tests/support/ChildProcess.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
double RoundMs(const SimulatedBusProcess& bus, const std::string& read, unsigned long rounds)
{
    const ProcessResult run = RunTool({VEVOZI_READ_BINARY, "--device", bus.Link(), "--address", read, "--csv",
                                       "--interval", "1", "--count", std::to_string(rounds)},
                                      {}, milliseconds(rounds * 2000));
    if (!run.exited)
        std::fprintf(stderr, "bench_bus: the reader did not end: %s\n", run.err.c_str());
    return MedianRoundMs(run.out, read.substr(0, read.find_first_of(",-")));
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
        SimulatedBusProcess bus("1-8", Baud);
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
        SimulatedBusProcess bus("1,3,5-8", Baud);
        const auto start = steady_clock::now();
        const ProcessResult scan =
            RunTool({VEVOZI_READ_BINARY, "--scan", "--device", bus.Link(), "--address", "1-247"}, {}, seconds(60));
        const double took = duration<double>(steady_clock::now() - start).count();
        std::printf("%s", scan.out.c_str());
        pass &= ReportAtMost("scan of 247 addresses", took, ScanTargetSeconds, "s");
    }
    return pass ? EXIT_SUCCESS : EXIT_FAILURE;
}
