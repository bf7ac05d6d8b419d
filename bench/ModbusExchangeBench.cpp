// One read of the ten measurement registers, ours against libmodbus, over a pseudo-terminal to
// the simulated module. The module answers at once (no line pacing), so the time is each
// master's own path: system calls, waits and wake-ups. Both keep the line's inter-frame
// silence (3.65 ms at 9600 baud) between exchanges, untimed: ours before it returns (taking in
// extra bytes), so it is timed to the end of its exchange on the line (LastExchangeEnd);
// libmodbus, which keeps none, in a pause after each call. Each exchange thus starts from a
// line that has been idle, as on the bench, not from a thread kept hot by the one before.
#include "modbus/CModBusRtu.h"
#include "modbus/ModbusProtocol.h"
#include "transport/LineTime.h"
#include "tools/sim/ModuleSimulator.h"
#include "transport/ComPortName.h"

#include <benchmark/benchmark.h>
#include <modbus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr int BaudRate = 9600;
constexpr char Parity = 'N';
constexpr int DataBits = 8;
constexpr int StopBits = 1;
constexpr int FirstRegister = 0;
constexpr int Repetitions = 30;
constexpr double RepetitionSeconds = 0.2;
constexpr double TargetRatio = 1.0;
constexpr const char* OursName = "vevozi ReadMeasurement";
constexpr const char* LibmodbusName = "libmodbus read_input_registers";
constexpr const char* MedianCounter = "median_us";

// The median exchange of one repetition, kept as a counter: on a busy machine a few exchanges
// that were preempted pull a repetition's mean far more than its median.
class ExchangeTimes {
public:
    using Clock = std::chrono::steady_clock;

    // `exchange` returns whether it succeeded and sets `end` to when it ended.
    template <typename Exchange>
    bool Time(Exchange&& exchange)
    {
        const auto start = Clock::now();
        Clock::time_point end;
        const bool ok = exchange(end);
        times_.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        return ok;
    }

    void Report(benchmark::State& state)
    {
        if (times_.empty())
            return;
        auto middle = times_.begin() + static_cast<std::ptrdiff_t>(times_.size() / 2);
        std::nth_element(times_.begin(), middle, times_.end());
        state.counters[MedianCounter] = *middle;
    }

private:
    std::vector<double> times_;
};

void BenchOurs(benchmark::State& state, const std::string& devicePath)
{
    CModBusRtu master;
    if (!master.OpenPort(devicePath, BaudRate)) {
        state.SkipWithError(master.Port().LastError().c_str());
        return;
    }
    MeasurementRecord record{};
    ExchangeTimes times;
    ExchangeResult result;
    for (auto _ : state) {
        const bool ok = times.Time([&](ExchangeTimes::Clock::time_point& end) {
            result = master.ReadMeasurement(record);
            end = master.LastExchangeEnd();
            return result.Ok();
        });
        if (!ok) {
            state.SkipWithError(ModbusStatusText(result).c_str());
            break;
        }
    }
    times.Report(state);
    benchmark::DoNotOptimize(record);
}

struct ContextRelease {
    void operator()(modbus_t* ctx) const
    {
        modbus_close(ctx);
        modbus_free(ctx);
    }
};
using ModbusContext = std::unique_ptr<modbus_t, ContextRelease>;

// libmodbus refuses 0xF8 as a destination, so it asks the module at its own address.
void BenchLibmodbus(benchmark::State& state, const std::string& devicePath, int moduleAddress)
{
    ModbusContext ctx(modbus_new_rtu(devicePath.c_str(), BaudRate, Parity, DataBits, StopBits));
    if (!ctx || modbus_set_slave(ctx.get(), moduleAddress) != 0 || modbus_connect(ctx.get()) != 0) {
        state.SkipWithError(modbus_strerror(errno));
        return;
    }
    uint16_t registers[modbus::MeasurementRegisterCount] = {};
    ExchangeTimes times;
    for (auto _ : state) {
        const bool ok = times.Time([&](ExchangeTimes::Clock::time_point& end) {
            const int read = modbus_read_input_registers(ctx.get(), FirstRegister, modbus::MeasurementRegisterCount,
                                                         registers);
            end = ExchangeTimes::Clock::now();
            return read == modbus::MeasurementRegisterCount;
        });
        if (!ok) {
            state.SkipWithError(modbus_strerror(errno));
            break;
        }
        std::this_thread::sleep_for(FrameSilence(BaudRate));
    }
    times.Report(state);
    benchmark::DoNotOptimize(registers);
}

// Prints as the console does and keeps, for each benchmark, the median over its repetitions of
// their median exchange, in microseconds.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : benchmark::ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const auto median = run.counters.find(MedianCounter);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
                !run.error_occurred && median != run.counters.end())
                medians_[run.run_name.function_name] = median->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    bool Has(const std::string& name) const { return medians_.count(name) != 0; }
    double Median(const std::string& name) const { return medians_.at(name); }

private:
    std::map<std::string, double> medians_;
};

void Register(benchmark::internal::Benchmark* bench)
{
    bench->Repetitions(Repetitions)
        ->MinTime(RepetitionSeconds)
        ->ReportAggregatesOnly(true)
        ->UseRealTime()   // the exchange waits on I/O; its CPU time says little
        ->Unit(benchmark::kMicrosecond);
}

// The machine is shared: the repetitions of both benchmarks take turns in random order, so that
// a busy spell slows both alike instead of the one that happens to run then. A flag given on
// the command line comes later and wins.
std::vector<char*> WithInterleaving(int argc, char** argv)
{
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, interleave);
    return args;
}

int ReportRatio(const MedianReporter& reporter)
{
    if (!reporter.Has(OursName) || !reporter.Has(LibmodbusName)) {
        std::printf("\nratio ours/libmodbus: not measured (a benchmark failed)  FAIL\n");
        return EXIT_FAILURE;
    }
    const double ours = reporter.Median(OursName);
    const double theirs = reporter.Median(LibmodbusName);
    const double ratio = ours / theirs;
    const bool pass = ratio <= TargetRatio;
    std::printf("\nmedian exchange: ours %.1f us, libmodbus %.1f us\n", ours, theirs);
    std::printf("ratio ours/libmodbus: %.2f  (target <= %.1f)  %s\n", ratio, TargetRatio,
                pass ? "PASS" : "FAIL");
    return pass ? EXIT_SUCCESS : EXIT_FAILURE;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args = WithInterleaving(argc, argv);
    int argCount = static_cast<int>(args.size());
    benchmark::Initialize(&argCount, args.data());
    ModuleSimulator sim;
    if (!sim.Start()) {
        std::fprintf(stderr, "bench_modbus: simulator: %s\n", sim.Error().c_str());
        return EXIT_FAILURE;
    }
    const int moduleAddress = sim.HoldingRegister(AddressReg);
    const std::string devicePath = sim.DevicePath();

    Register(benchmark::RegisterBenchmark(OursName, [&](benchmark::State& state) { BenchOurs(state, devicePath); }));
    Register(benchmark::RegisterBenchmark(LibmodbusName, [&](benchmark::State& state) {
        BenchLibmodbus(state, devicePath, moduleAddress);
    }));
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return ReportRatio(reporter);
}
