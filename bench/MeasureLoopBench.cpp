// The measuring as a technician runs it, against the simulated module at the real line speed:
// the period between two reads as the module sees it, and the program's CPU use, peak memory
// and time to the shown window. The program runs in a child process of its own; this process
// holds the module, which notes when requests and replies cross the line.
//
// Usage: bench_measuring [--seconds N] [--with-windows]
//   N seconds of measuring, 60 by default; --with-windows: with the Trend and the Bus Monitor
//   open, holding a day of reads, as after a day of measuring.
#include "core/MeasurementLoop.h"
#include "bench/Figures.h"
#include "bench/LineClock.h"
#include "bench/MeasuringProgram.h"
#include "modbus/ModbusProtocol.h"
#include "tests/support/ChildProcess.h"
#include "cli/ArgumentNumber.h"
#include "tools/sim/LineTiming.h"
#include "tools/sim/ModuleSimulator.h"
#include "transport/CSerial.h"
#include "transport/ComPortName.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int BaudRate = 9600;
constexpr std::chrono::seconds DefaultMeasuring{60};
constexpr unsigned long MaxMeasuringSeconds = 24 * 3600;
// Start-up, choosing the port and ending the measuring, on a busy machine.
constexpr std::chrono::seconds ProgramOverhead{30};
// Feeding a day of reads to the open windows, on a busy machine.
constexpr std::chrono::seconds HistoryOverhead{180};
constexpr double MedianToleranceMs = 0.5;   // the usual turn
constexpr double PeriodToleranceMs = 5;     // every turn
constexpr std::size_t MeasurementRequestBytes = 8;  // address, function, start, count, CRC
constexpr std::size_t MinimumIntervals = 2;
constexpr std::size_t Percentile95 = 95;
constexpr const char* SelfPath = "/proc/self/exe";
constexpr const char* ProgramRole = "--program";  // internal: this binary as the program
constexpr const char* SecondsOption = "--seconds";
constexpr const char* WindowsOption = "--with-windows";

// One exchange on the wire: 33 bytes at 10 bits each.
Milliseconds WireTime()
{
    const std::size_t wireBytes =
        MeasurementRequestBytes + modbus::ReadReplyLength(modbus::MeasurementRegisterCount);
    return LineTime(wireBytes, BaudRate);
}

// The exchange, then the loop's pause.
Milliseconds TargetPeriod()
{
    return WireTime() + Timing{}.turnPause;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<double> PeriodsMs(const std::vector<Clock::time_point>& starts)
{
    std::vector<double> periods;
    for (std::size_t i = 1; i < starts.size(); ++i)
        periods.push_back(Milliseconds(starts[i] - starts[i - 1]).count());
    return periods;
}

// A turn after a failed read also holds the close, the 1000 ms wait and the reopen.
bool IsRetry(double periodMs)
{
    return periodMs > TargetPeriod().count() + Milliseconds(Timing{}.reopenPause).count() / 2;
}

bool ReportRetries(const std::vector<double>& periods, const LineClock& line)
{
    const auto retries = std::count_if(periods.begin(), periods.end(), IsRetry);
    std::printf("longest silence inside a reply: %.2f ms (the program ends a read after %d ms)\n",
                Milliseconds(line.LongestReplySilence()).count(),
                static_cast<int>(PortTimeouts{}.readInterval.count()));
    return ReportAtMost("turns after a failed read", static_cast<double>(retries), 0, "");
}

bool ReportRegularPeriods(std::vector<double> periods)
{
    periods.erase(std::remove_if(periods.begin(), periods.end(), IsRetry), periods.end());
    if (periods.size() < MinimumIntervals) {
        std::printf("read period: too few regular turns to tell  FAIL\n");
        return false;
    }
    const double target = TargetPeriod().count();
    std::sort(periods.begin(), periods.end());
    const double median = periods[periods.size() / 2];
    const double maxDeviation = std::max(target - periods.front(), periods.back() - target);
    std::printf("read period: min %.2f ms, 95th percentile %.2f ms, max %.2f ms\n", periods.front(),
                periods[periods.size() * Percentile95 / 100], periods.back());
    bool pass = ReportWithin("read period, median", median, target, MedianToleranceMs, "ms");
    pass &= ReportAtMost("read period, max deviation", maxDeviation, PeriodToleranceMs, "ms");
    return pass;
}

// Where the regular turns went, as the module saw them: its own part (a request until the last
// byte of its reply: the wire time and the simulator's lateness) and the program's (that byte
// until the next request: the line both ways, seeing the reply's end, the pause, the write).
void ReportTurnParts(const LineClock& line)
{
    const std::vector<Clock::time_point>& starts = line.RequestStarts();
    const std::vector<Clock::time_point>& replyEnds = line.ReplyEnds();
    std::vector<double> module;
    std::vector<double> program;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        const Clock::time_point replyEnd = replyEnds[i - 1];
        const bool retry = IsRetry(Milliseconds(starts[i] - starts[i - 1]).count());
        if (replyEnd == Clock::time_point{} || retry)
            continue;
        module.push_back(Milliseconds(replyEnd - starts[i - 1]).count());
        program.push_back(Milliseconds(starts[i] - replyEnd).count());
    }
    if (module.empty())
        return;
    std::printf("turn parts, medians: module %.2f ms (wire time %.2f ms), "
                "program %.2f ms (pause %.0f ms)\n",
                Median(module), WireTime().count(), Median(program),
                Milliseconds(Timing{}.turnPause).count());
}

bool ReportPeriods(const LineClock& line)
{
    const std::vector<double> periods = PeriodsMs(line.RequestStarts());
    std::printf("reads seen by the module: %zu\n", line.RequestStarts().size());
    const bool retriesPass = ReportRetries(periods, line);
    ReportTurnParts(line);
    return ReportRegularPeriods(periods) && retriesPass;
}

// The program finds the module through COM1 and shows its window headless unless a display
// is there.
void PrepareProgramEnvironment(const ModuleSimulator& sim)
{
    ::setenv(ComPortEnvironmentName(MeasuringPort).c_str(), sim.DevicePath().c_str(), 1);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

int RunBench(std::chrono::seconds measuring, BesideWindows windows)
{
    LineClock line;
    ModuleSimulator sim(SimulatorOptions{"", BaudRate, true});
    sim.SetLineObserver(&line);
    if (!sim.Start()) {
        std::fprintf(stderr, "bench_measuring: simulator: %s\n", sim.Error().c_str());
        return EXIT_FAILURE;
    }
    PrepareProgramEnvironment(sim);
    std::printf("measuring for %lld s at %d baud, paced module%s\n", static_cast<long long>(measuring.count()),
                BaudRate, windows == BesideWindows::Open ? ", trend and bus monitor open" : "");
    std::fflush(stdout);

    const auto startedAt = Clock::now();
    std::vector<std::string> programArgs{SelfPath, ProgramRole, std::to_string(startedAt.time_since_epoch().count()),
                                         std::to_string(measuring.count())};
    if (windows == BesideWindows::Open)
        programArgs.push_back(WindowsOption);
    ChildProcess program(programArgs, {}, ChildOutput{STDOUT_FILENO, STDERR_FILENO});
    if (!program.Started()) {
        std::fprintf(stderr, "bench_measuring: cannot start the program\n");
        return EXIT_FAILURE;
    }
    const ProcessResult programResult =
        program.Finish(measuring + ProgramOverhead + (windows == BesideWindows::Open ? HistoryOverhead : std::chrono::seconds(0)));
    sim.Stop();
    if (!programResult.exited)
        std::printf("the program did not end by itself  FAIL\n");
    const bool periodsPass = ReportPeriods(line);
    return programResult.exited && programResult.exitCode == EXIT_SUCCESS && periodsPass ? EXIT_SUCCESS : EXIT_FAILURE;
}

int Usage()
{
    std::fprintf(stderr, "usage: bench_measuring [--seconds N] [--with-windows]\n");
    return EXIT_FAILURE;
}
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 3 && args[0] == ProgramRole) {
        const Clock::time_point startedAt{Clock::duration{std::stoll(args[1])}};
        const bool open = args.size() == 4 && args[3] == WindowsOption;
        return RunMeasuringProgram(argc, argv, startedAt, std::chrono::seconds{std::stoll(args[2])},
                                   open ? BesideWindows::Open : BesideWindows::Closed);
    }
    std::chrono::seconds::rep seconds = DefaultMeasuring.count();
    BesideWindows windows = BesideWindows::Closed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == WindowsOption && windows == BesideWindows::Closed)
            windows = BesideWindows::Open;
        else if (args[i] == SecondsOption && i + 1 < args.size() &&
                 ParseArgumentInto(args[i + 1], 1, MaxMeasuringSeconds, seconds))
            ++i;
        else
            return Usage();
    }
    return RunBench(std::chrono::seconds{seconds}, windows);
}
