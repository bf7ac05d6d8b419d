// Many modules, one broker: ten vevozi-read processes, each reading its own simulated module ten
// times a second and publishing every reading to one mosquitto broker, for a minute. Checks that
// every reading arrives, in order, for each reader, and prints each reader's CPU use and the delay
// from a read to its arrival at a subscriber (median and 99th percentile).
// Usage: bench_mqtt [--seconds S] [--readers N] [--interval MS]
//        (defaults: 60 s, ten readers, a read every 100 ms)
#include "bench/Figures.h"
#include "tests/support/ChildProcess.h"
#include "tests/mqtt/BrokerSubscriber.h"
#include "tests/mqtt/TestBroker.h"
#include "tests/support/TempDirectory.h"
#include "cli/ArgumentNumber.h"
#include "tools/sim/ModuleSimulator.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace std::chrono;

namespace {
constexpr seconds WarmUp{3};
constexpr milliseconds StopWithin{15000};
constexpr milliseconds DeliveredWithin{15000};
constexpr double CpuTargetPercent = 2.0;        // of one core, per reader
constexpr double DelayP99TargetMs = 100.0;
constexpr std::size_t TimeValueOffset = 9;       // {"time":"  before the timestamp
constexpr std::size_t TimeValueLength = 24;      // 2024-05-01T10:34:56.789Z

// Reads the value after the first occurrence of `name`; a flag in last place has no value and is
// ignored. Every option is parsed with the bounds 1 and 24 × 3600, and a value the parse rejects
// gives `fallback`.
unsigned long Argument(int argc, char** argv, const char* name, unsigned long fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return ParseArgumentNumber(argv[i + 1], 1, 24UL * 3600).value_or(fallback);
    return fallback;
}

// User and system CPU time the process has used so far.
duration<double> CpuTime(pid_t pid)
{
    // A process that is gone leaves the file empty, so no ')' is found and the time is zero.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name sits in parentheses and may itself hold spaces or ')', so the fields are found
    // after the last ')'.
    const std::size_t afterName = stat.rfind(')');
    if (afterName == std::string::npos)
        return duration<double>(0);
    // After the name: state, then fields 4 to 13, then utime and stime (fields 14 and 15).
    std::istringstream fields(stat.substr(afterName + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i)
        fields >> skip;
    unsigned long long user = 0;
    unsigned long long system = 0;
    fields >> user >> system;
    // Ticks to seconds, e.g. 250 ticks at 100 ticks a second give 2.5 s.
    return duration<double>(static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK)));
}

// The read's time from a state payload, on the system clock; nothing for a payload without it.
std::optional<system_clock::time_point> ReadTime(const std::string& payload)
{
    // The payload must begin with {"time":" followed by the whole timestamp.
    if (payload.size() < TimeValueOffset + TimeValueLength)
        return std::nullopt;
    const std::string t = payload.substr(TimeValueOffset, TimeValueLength);
    std::tm tm{};
    if (::strptime(t.c_str(), "%Y-%m-%dT%H:%M:%S", &tm) == nullptr)
        return std::nullopt;
    // strptime takes the date and time to the second, and timegm reads them as UTC. The
    // milliseconds start at character 20: in "2024-05-01T10:34:56.789Z", atoi reads "789" and
    // stops at 'Z'.
    return system_clock::from_time_t(::timegm(&tm)) + milliseconds(std::atoi(t.c_str() + 20));
}

// A file that cannot be opened gives no lines.
std::vector<std::string> LinesOf(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string LastLineOf(const std::string& path)
{
    const std::vector<std::string> lines = LinesOf(path);
    return lines.empty() ? std::string() : lines.back();
}

// Nearest rank on a sorted copy: with 100 values and 0.99, the index is 0.99 × 99 + 0.5 = 98.51,
// truncated to 98. Empty input gives 0.
double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

// One per reader process, with its own simulated module and files for stdout and stderr; the CPU
// times bracket the measured run.
struct Reader {
    std::unique_ptr<ModuleSimulator> module;
    std::string id;
    std::string outPath;
    std::string errPath;
    std::unique_ptr<ChildProcess> process;
    duration<double> cpuAtStart{0};
    duration<double> cpuAtEnd{0};
};
} // namespace

int main(int argc, char** argv)
{
    const seconds runFor{Argument(argc, argv, "--seconds", 60)};
    const unsigned long count = Argument(argc, argv, "--readers", 10);
    const unsigned long intervalMs = Argument(argc, argv, "--interval", 100);

    TestBroker broker;
    if (!broker.Start()) {
        std::fprintf(stderr, "bench_mqtt: the broker did not start:\n%s\n", broker.Log().c_str());
        return EXIT_FAILURE;
    }
    // Subscribed to every reader's state topic before any reader starts, so it is listening from
    // the first reading on.
    BrokerSubscriber dashboard("dashboard", false);
    if (!dashboard.Connect(broker.Port(), {"vevozi/+/state"})) {
        std::fprintf(stderr, "bench_mqtt: the subscriber did not connect\n");
        return EXIT_FAILURE;
    }
    TempDirectory dir;
    std::vector<Reader> readers(count);
    for (unsigned long i = 0; i < count; ++i) {
        Reader& r = readers[i];
        r.module = std::make_unique<ModuleSimulator>();
        if (!r.module->Start()) {
            std::fprintf(stderr, "bench_mqtt: simulator: %s\n", r.module->Error().c_str());
            return EXIT_FAILURE;
        }
        r.id = "bench" + std::to_string(i + 1);
        r.outPath = dir / (r.id + ".jsonl");
        r.errPath = dir / (r.id + ".err");
        // O_TRUNC makes each file start empty, so its lines are this run's readings alone.
        const UniqueFd out(::open(r.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        const UniqueFd err(::open(r.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        r.process = std::make_unique<ChildProcess>(
            std::vector<std::string>{VEVOZI_READ_BINARY, "--device", r.module->DevicePath(), "--json", "--interval",
                                     std::to_string(intervalMs), "--mqtt", broker.Url(), "--mqtt-id", r.id},
            std::vector<std::string>{}, ChildOutput{out.Get(), err.Get()});
    }

    std::this_thread::sleep_for(WarmUp);   // a benchmark's pacing, not a test's synchronisation
    // The baseline is taken after the warm-up, so the readers' start-up is left out of their CPU
    // figures.
    for (Reader& r : readers)
        r.cpuAtStart = CpuTime(r.process->Pid());
    const auto start = steady_clock::now();
    std::this_thread::sleep_for(runFor);
    const double ranSeconds = duration<double>(steady_clock::now() - start).count();
    bool allRan = true;
    for (Reader& r : readers) {
        // Read before SIGTERM, so shutdown work does not count; a reader that exited during the
        // run fails allRan.
        r.cpuAtEnd = CpuTime(r.process->Pid());
        allRan = allRan && r.process->Running();
    }
    // All readers are signalled before any is waited for, so they stop together rather than one
    // after another, each within 15 s.
    for (Reader& r : readers)
        r.process->Signal(SIGTERM);
    int exitFailures = 0;
    for (Reader& r : readers)
        exitFailures += r.process->Finish(StopWithin).exitCode == 0 ? 0 : 1;

    // Each line a reader printed is one reading, and the total is what the subscriber must
    // receive.
    std::size_t readings = 0;
    for (const Reader& r : readers)
        readings += LinesOf(r.outPath).size();
    // Waits until that many messages arrived or 15 s passed; a shortfall shows up in the counts
    // below.
    dashboard.WaitUntil([&](const BrokerSubscriber::Messages& m) { return m.size() >= readings; }, DeliveredWithin);

    unsigned long readersInOrder = 0;
    std::size_t delivered = 0;
    double cpuSum = 0;
    double cpuMax = 0;
    std::vector<double> delaysMs;
    const BrokerSubscriber::Messages received = dashboard.Received();
    for (const Reader& r : readers) {
        const std::vector<std::string> printed = LinesOf(r.outPath);
        const std::string topic = "vevozi/" + r.id + "/state";
        std::vector<std::string> arrived;
        // Messages are taken in arrival order, so `arrived == printed` holds only when every
        // payload matches the printed line, in the same order, with none missing or extra.
        for (const ReceivedMessage& m : received) {
            if (m.topic != topic)
                continue;
            arrived.push_back(m.payload);
            // The delay compares the system-clock read time with the arrival time; payloads
            // without a parsable time add no delay.
            if (const auto read = ReadTime(m.payload))
                delaysMs.push_back(duration<double, std::milli>(m.arrived - *read).count());
        }
        delivered += arrived.size();
        readersInOrder += arrived == printed ? 1 : 0;
        // CPU over the wall time of the run, e.g. 1.2 s over 60 s is 2 % of one core.
        const double cpuPercent = 100.0 * (r.cpuAtEnd - r.cpuAtStart).count() / ranSeconds;
        cpuSum += cpuPercent;
        cpuMax = std::max(cpuMax, cpuPercent);
        std::printf("%-8s %6zu read, %6zu arrived%s, CPU %.2f %%  | %s\n", r.id.c_str(), printed.size(),
                    arrived.size(), arrived == printed ? " in order" : " NOT AS READ", cpuPercent,
                    LastLineOf(r.errPath).c_str());
    }

    std::printf("%lu readers, a read every %lu ms each, %.0f s: %zu readings, %zu arrived\n", count, intervalMs,
                ranSeconds, readings, delivered);
    bool pass = ReportAtMost("readers that stopped early", allRan ? 0 : 1, 0, "");
    pass &= ReportAtMost("readers not ending cleanly", exitFailures, 0, "");
    // Compares the totals over all readers; the per-reader order check below names the reader at
    // fault.
    pass &= ReportAtMost("readings lost or duplicated", std::fabs(static_cast<double>(readings) -
                                                                  static_cast<double>(delivered)), 0, "");
    pass &= ReportAtMost("readers not delivered as read", static_cast<double>(count - readersInOrder), 0, "");
    pass &= ReportBelow("CPU per reader, mean", cpuSum / static_cast<double>(count), CpuTargetPercent, "%");
    pass &= ReportBelow("CPU per reader, highest", cpuMax, CpuTargetPercent, "%");
    // The median is printed for information only and does not decide the outcome.
    ReportFigure("read to arrival, median", Percentile(delaysMs, 0.5), "ms", "-", true);
    pass &= ReportBelow("read to arrival, 99th percentile", Percentile(delaysMs, 0.99), DelayP99TargetMs, "ms");
    return pass ? EXIT_SUCCESS : EXIT_FAILURE;
}
