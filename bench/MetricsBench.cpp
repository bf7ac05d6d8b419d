// vevozi-read serving Prometheus while it reads: two readers side by side, each on a bus of eight
// simulated modules at 9600 baud read every second (eight reads a second), one of them with
// --listen and scraped every second. The endpoint must add no delay to the reads (the rows' times
// against their slots, as the reader without it keeps them) and under 0.1 % of a core.
// Usage: bench_metrics [--seconds S]   (default 120)
#include "bench/Figures.h"
#include "bench/ReaderBench.h"
#include "cli/ArgumentNumber.h"
#include "platform/UniqueFd.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/ReservedPort.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <thread>

using namespace std::chrono;

namespace {
constexpr uint32_t Baud = 9600;
constexpr const char* Addresses = "1-8";
constexpr std::size_t Modules = 8;
constexpr milliseconds Interval{1000};
constexpr milliseconds ScrapeEvery{1000};
constexpr seconds WarmUp{3};
constexpr milliseconds StopWithin{5000};
constexpr double CpuTargetPercent = 0.1;
constexpr double DelayTargetMs = 1;          // the rows' times are whole milliseconds
constexpr std::size_t TimeColumnWidth = 24;   // "2024-05-01T10:34:56.789Z"

unsigned long Seconds(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0)
            return ParseDecimalNumber(argv[i + 1], 10, 86400).value_or(120);
    return 120;
}

// One reader on its own bus, its rows in a file of its own.
class BusReader {
public:
    explicit BusReader(const std::vector<std::string>& extra)
        : bus_(Addresses, Baud), rows_(::open((dir_ / "rows.csv").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)),
          devNull_(::open("/dev/null", O_WRONLY | O_CLOEXEC))
    {
        std::vector<std::string> args{VEVOZI_READ_BINARY, "--device", bus_.Link(), "--address", Addresses, "--csv",
                                      "--interval", std::to_string(Interval.count())};
        args.insert(args.end(), extra.begin(), extra.end());
        if (bus_.Ready())
            reader_ = std::make_unique<ChildProcess>(args, std::vector<std::string>{},
                                                     ChildOutput{rows_.Get(), devNull_.Get()});
    }
    bool Running() const { return reader_ && reader_->Running(); }
    double Cpu() const { return ProcessCpuSecondsExact(reader_->Pid()); }
    void Stop()
    {
        reader_->Signal(SIGTERM);
        (void)reader_->Finish(StopWithin);
    }
    // Each read's start against its slot, in ms, by its place in the round: the rows' times
    // less the first round's start and the whole intervals since.
    std::vector<std::vector<double>> OffsetsMs() const
    {
        std::ifstream in(dir_ / "rows.csv");
        std::vector<std::vector<double>> offsets(Modules);
        double first = 0;
        std::size_t row = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.size() <= TimeColumnWidth || line[TimeColumnWidth] != ',')
                continue;   // the header
            const double t = IsoSeconds(line.substr(0, TimeColumnWidth));
            if (row == 0)
                first = t;
            const auto round = static_cast<double>(row / Modules);
            offsets[row % Modules].push_back(1000 * (t - first) - round * static_cast<double>(Interval.count()));
            ++row;
        }
        return offsets;
    }

private:
    TempDirectory dir_;
    SimulatedBusProcess bus_;
    UniqueFd rows_;
    UniqueFd devNull_;
    std::unique_ptr<ChildProcess> reader_;
};

void PrintOffsets(const char* what, const std::vector<double>& offsets)
{
    std::printf("%-38s median %.1f ms, 99th percentile %.1f ms, max %.1f ms (%zu rounds)\n", what, Median(offsets),
                Percentile(offsets, 0.99), Percentile(offsets, 1.0), offsets.size());
}

// How much later the served reader's reads start than the plain one's, each against its slot:
// the median of each place in the round, the difference averaged over the places.
double DelayAddedMs(const std::vector<std::vector<double>>& served, const std::vector<std::vector<double>>& plain)
{
    double added = 0;
    for (std::size_t i = 0; i < Modules; ++i)
        added += Median(served[i]) - Median(plain[i]);
    return added / static_cast<double>(Modules);
}
} // namespace

int main(int argc, char** argv)
{
    const seconds run{Seconds(argc, argv)};
    uint16_t port = 0;
    const UniqueFd reservation = ReserveLoopbackPort(port);
    BusReader plain({});
    BusReader serving({"--listen", "127.0.0.1:" + std::to_string(port)});
    std::this_thread::sleep_for(WarmUp);
    if (!plain.Running() || !serving.Running() || HttpGet(port, "/metrics").status != 200) {
        std::fprintf(stderr, "bench_metrics: the simulators or the readers did not start\n");
        return EXIT_FAILURE;
    }

    // Scrapes every second from a moment in the round left to chance, as Prometheus's own is.
    std::mt19937 random(std::random_device{}());
    std::this_thread::sleep_for(milliseconds(std::uniform_int_distribution<int>(0, 999)(random)));
    const double plainCpuStart = plain.Cpu();
    const double servingCpuStart = serving.Cpu();
    const auto start = steady_clock::now();
    std::vector<double> scrapeMs;
    std::size_t failedScrapes = 0;
    for (auto next = start; next - start < run; next += ScrapeEvery) {
        std::this_thread::sleep_until(next);
        const auto asked = steady_clock::now();
        const HttpAnswer answer = HttpGet(port, "/metrics");
        scrapeMs.push_back(duration<double, std::milli>(steady_clock::now() - asked).count());
        const bool whole = answer.body.find("vevozi_reads_total{address=\"8\"") != std::string::npos;
        failedScrapes += answer.status == 200 && whole ? 0 : 1;
    }
    const double elapsed = duration<double>(steady_clock::now() - start).count();
    const double plainCpu = 100 * (plain.Cpu() - plainCpuStart) / elapsed;
    const double servingCpu = 100 * (serving.Cpu() - servingCpuStart) / elapsed;
    plain.Stop();
    serving.Stop();

    const auto without = plain.OffsetsMs();
    const auto with = serving.OffsetsMs();
    std::printf("two readers, 8 modules each at 9600 baud every second, %.0f s; one scraped every second\n", elapsed);
    PrintOffsets("round start against its slot, plain", without.front());
    PrintOffsets("round start against its slot, served", with.front());
    PrintOffsets("last read of a round, plain", without.back());
    PrintOffsets("last read of a round, served", with.back());
    std::printf("%-38s median %.2f ms, max %.2f ms, %zu of %zu failed\n", "scrape", Median(scrapeMs),
                Percentile(scrapeMs, 1.0), failedScrapes, scrapeMs.size());
    std::printf("%-38s %.3f %% plain, %.3f %% served\n", "reader CPU", plainCpu, servingCpu);
    bool pass = failedScrapes == 0;
    pass &= ReportAtMost("read delay added by the endpoint", DelayAddedMs(with, without), DelayTargetMs, "ms");
    pass &= ReportBelow("CPU added by the endpoint", servingCpu - plainCpu, CpuTargetPercent, "%");
    return pass ? EXIT_SUCCESS : EXIT_FAILURE;
}
