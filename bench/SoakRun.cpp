// A long measuring run against the simulated module with a fault on the line every few
// seconds: reads done, faults met, recoveries, and whether memory or descriptors creep.
// Usage: bench_soak [--minutes M] [--fault-every S]   (defaults: 10 minutes, every 4 s)
#include "core/MeasurementLoop.h"
#include "bench/Figures.h"
#include "transport/ComPortName.h"
#include "tools/sim/ModuleSimulator.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace std::chrono;

namespace {
constexpr uint8_t SoakPort = 1;
constexpr seconds WarmUp{5};
// A fault is met within one exchange and ridden out by the next turn: 2.5 + 1.5 + 0.5 s.
constexpr seconds RecoveryBound{10};

// Counts good readings: each one updates the readouts once.
class SoakView : public IMainView {
public:
    void ShowReadouts(const ReadoutUpdates&) override { ++goodReads_; }
    void ShowMessage(const std::string&) override { ++messages_; }
    void ShowFailure(const std::string&, const std::string&) override { ++messages_; }
    void ReadingTaken(const Reading&) override {}
    void MeasuringEnded(MeasuringEnd) override {}
    bool EditParameters(ParameterValues&) override { return false; }
    bool EditInternalParameters(InternalTexts&) override { return false; }

    unsigned long GoodReads() const { return goodReads_.load(); }
    unsigned long Messages() const { return messages_.load(); }

private:
    std::atomic<unsigned long> goodReads_{0};
    std::atomic<unsigned long> messages_{0};
};

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + std::strlen("VmRSS:"));
    return -1;
}

long OpenDescriptors()
{
    long n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// One fault for one reply, in turn: each kind the line can bring, also the whole frames with a
// valid CRC that still are no answer (another function, a wrong byte count) and an exception
// with a wrong CRC.
Fault NextFault(unsigned i)
{
    static constexpr std::array<std::pair<FaultKind, unsigned>, 9> Kinds{{
        {FaultKind::Silent, 0}, {FaultKind::ShortReply, 0}, {FaultKind::BadCrc, 0},
        {FaultKind::Exception, 4}, {FaultKind::Noise, 5}, {FaultKind::Delay, 3000},
        {FaultKind::WrongFunction, 3}, {FaultKind::WrongByteCount, 4}, {FaultKind::BadException, 2},
    }};
    const auto& [kind, value] = Kinds[i % Kinds.size()];
    return Fault{kind, value, std::nullopt, 1u};
}

double Argument(int argc, char** argv, const char* name, double fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atof(argv[i + 1]);
    return fallback;
}
} // namespace

int main(int argc, char** argv)
{
    const auto runFor = duration_cast<milliseconds>(duration<double, std::ratio<60>>(
        Argument(argc, argv, "--minutes", 10)));
    const auto faultEvery = duration_cast<milliseconds>(duration<double>(
        Argument(argc, argv, "--fault-every", 4)));

    ModuleSimulator sim;
    if (!sim.Start()) {
        std::fprintf(stderr, "bench_soak: simulator: %s\n", sim.Error().c_str());
        return EXIT_FAILURE;
    }

    const long fdsBefore = OpenDescriptors();   // the port is closed before and after
    CModBusRtu master;
    SoakView view;
    MeasuringFlag measuring{true};
    std::thread worker([&] { MeasurementLoop(master, LineSettings{PortName{SoakPort, sim.DevicePath()}, 9600}, measuring, view).Run(); });
    auto failedReads = [&] { return sim.RequestCount(modbus::FnReadInput) - view.GoodReads(); };
    auto waitUntil = [&](const auto& condition) {
        const auto deadline = steady_clock::now() + RecoveryBound;
        while (!condition() && steady_clock::now() < deadline && view.Messages() == 0)
            std::this_thread::sleep_for(milliseconds(10));
        return condition();
    };

    std::this_thread::sleep_for(WarmUp);
    const long rssStart = ResidentKiB();
    const auto start = steady_clock::now();
    unsigned faults = 0;
    unsigned long met = 0;
    unsigned long recoveries = 0;
    while (steady_clock::now() - start < runFor && view.Messages() == 0) {
        std::this_thread::sleep_for(faultEvery);
        const unsigned long failedBefore = failedReads();
        sim.SetFault(NextFault(faults++));
        // The next fault comes only after this one was met and a good reading followed it.
        if (!waitUntil([&] { return failedReads() > failedBefore; }))
            continue;
        ++met;
        const unsigned long goodAfter = view.GoodReads();
        if (waitUntil([&] { return view.GoodReads() > goodAfter; }))
            ++recoveries;
    }
    const long rssEnd = ResidentKiB();
    measuring = false;
    worker.join();
    const long fdsAfter = OpenDescriptors();

    std::printf("soak: %.1f min, %lu reads (%lu good), %u faults injected, %lu met, %lu recoveries\n",
                duration<double, std::ratio<60>>(steady_clock::now() - start).count(),
                static_cast<unsigned long>(sim.RequestCount(modbus::FnReadInput)), view.GoodReads(),
                faults, met, recoveries);
    bool pass = ReportAtMost("times the loop gave up", static_cast<double>(view.Messages()), 0, "");
    pass &= ReportAtMost("faults met but not recovered", static_cast<double>(met - recoveries), 0, "");
    pass &= ReportAtMost("memory growth", (rssEnd - rssStart) / 1024.0, 1.0, "MB");
    pass &= ReportAtMost("open descriptors added", static_cast<double>(fdsAfter - fdsBefore), 0, "");
    std::printf("memory %ld KiB -> %ld KiB, descriptors %ld -> %ld\n", rssStart, rssEnd, fdsBefore,
                fdsAfter);
    return pass ? EXIT_SUCCESS : EXIT_FAILURE;
}
