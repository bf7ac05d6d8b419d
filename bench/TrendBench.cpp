// The trend and the bus monitor after a day of readings, both windows open: the memory that a
// day at two reads a second adds; the time a redraw of the trend window takes (all six charts,
// from the readings to the painted window), showing the whole day and the last ten minutes; the
// time from a read's frames to the monitor painted; and the CPU that both windows take while
// reads come at two a second. The reads are the simulated module's, handed over as the main
// window hands over the worker's; nobody waits a day.
//
// Usage: bench_trend [--hours H] [--repeats N] [--live-seconds S]
//        (H hours of reads first, 24 by default; redraws timed for each view, 200 by default;
//        30 s of reads at the real pace)
#include "app/SessionTools.h"
#include "app/monitor/BusMonitorWindow.h"
#include "app/trend/TrendChart.h"
#include "app/trend/TrendWindow.h"
#include "bench/Figures.h"
#include "bench/OwnProcess.h"
#include "bench/SimulatedDay.h"
#include "tests/support/FindWidget.h"
#include "cli/ArgumentNumber.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {
using namespace std::chrono;
using Clock = steady_clock;
using Milliseconds = duration<double, std::milli>;

constexpr std::size_t ReadsPerLook = 120;   // the event loop runs after every minute fed
constexpr std::size_t WarmUpRounds = 5;
constexpr unsigned long DefaultHours = 24;
constexpr unsigned long DefaultRepeats = 200;
constexpr unsigned long MaxRepeats = 100000;
constexpr unsigned long DefaultLiveSeconds = 30;
constexpr unsigned long MaxLiveSeconds = 24 * 3600;
constexpr int MaxEventRounds = 200;
constexpr int ExposeLimitMs = 10000;
constexpr double MemoryTargetMb = 30;
constexpr double MedianTargetMs = 8;   // well under a frame
constexpr double FrameMs = 16;         // one frame at 60 Hz
constexpr double CpuTargetPercent = 1;
constexpr std::size_t Percentile95 = 95;

// Counts the paint events of a set of widgets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(const std::vector<QWidget*>& widgets)
    {
        for (QWidget* widget : widgets)
            widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints_;
        return false;
    }
    int Paints() const { return paints_; }

private:
    int paints_ = 0;
};

std::vector<QWidget*> ChartWidgets(TrendWindow& trend)
{
    std::vector<QWidget*> viewports;
    for (std::size_t q = 0; q < QuantityCount; ++q)
        viewports.push_back(&trend.Chart(static_cast<Quantity>(q)));
    return viewports;
}

// Runs the event loop until `paints` paint events more have come, then once more for what the
// paint left behind. False when they never did.
bool RunUntilPainted(const PaintCounter& counter, int paints)
{
    const int until = counter.Paints() + paints;
    for (int round = 0; round < MaxEventRounds; ++round) {
        QCoreApplication::processEvents();
        if (counter.Paints() >= until) {
            QCoreApplication::processEvents();
            return true;
        }
    }
    return false;
}

struct Spread {
    double median;
    double p95;
    double max;
};

Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values[values.size() * Percentile95 / 100], values.back()};
}

// How long each round took on the clock, and how much CPU it used: the clock is what the user
// waits; the CPU time is the work, without the time other programs had the core.
struct Rounds {
    std::vector<double> wallMs;
    std::vector<double> cpuMs;
};

// Times `step` (from its start until `paints` paints came) `repeats` times, after a few rounds
// to warm up; `prepare` runs before each, untimed.
std::optional<Rounds> TimeRounds(const PaintCounter& counter, int paints, unsigned long repeats,
                                 const std::function<void()>& prepare, const std::function<void()>& step)
{
    Rounds rounds;
    for (std::size_t i = 0; i < WarmUpRounds + repeats; ++i) {
        prepare();
        const auto start = Clock::now();
        const double cpuStart = CpuSeconds();
        step();
        if (!RunUntilPainted(counter, paints))
            return std::nullopt;
        if (i >= WarmUpRounds) {
            rounds.wallMs.push_back(Milliseconds(Clock::now() - start).count());
            rounds.cpuMs.push_back((CpuSeconds() - cpuStart) * 1000);
        }
    }
    return rounds;
}

bool ReportTimes(const std::string& what, const std::optional<Rounds>& rounds)
{
    if (!rounds) {
        std::printf("%s: never painted  FAIL\n", what.c_str());
        return false;
    }
    const Spread spread = SpreadOf(rounds->wallMs);
    const Spread cpu = SpreadOf(rounds->cpuMs);
    std::printf("%s: median %.2f ms, 95th percentile %.2f ms, max %.2f ms; CPU median %.2f ms\n", what.c_str(),
                spread.median, spread.p95, spread.max, cpu.median);
    bool pass = ReportBelow((what + ", median").c_str(), spread.median, MedianTargetMs, "ms");
    pass &= ReportBelow((what + ", 95th pct").c_str(), spread.p95, FrameMs, "ms");
    return pass;
}

class Bench {
public:
    Bench() : tools_(mainWindow_) {}

    bool OpenWindows()
    {
        tools_.ShowTrend();
        tools_.ShowBusMonitor();
        return QTest::qWaitForWindowExposed(tools_.Trend(), ExposeLimitMs) &&
               QTest::qWaitForWindowExposed(tools_.Monitor(), ExposeLimitMs);
    }

    bool ReportHistory(hours span)
    {
        Feed(day_.Next());
        QCoreApplication::processEvents();
        const double before = MemoryMb("VmRSS:");
        const auto start = Clock::now();
        day_.Feed(tools_, span, ReadsPerLook);
        tools_.Monitor()->Refresh();
        QCoreApplication::processEvents();
        const double after = MemoryMb("VmRSS:");
        std::printf("%lld h of reads fed in %.1f s: %zu samples kept, %d monitor rows\n",
                    static_cast<long long>(span.count()), duration<double>(Clock::now() - start).count(),
                    tools_.Store().Size(), tools_.Monitor()->RowCount());
        std::printf("resident memory: %.1f MB before, %.1f MB after\n", before, after);
        return ReportBelow("memory the reads add", after - before, MemoryTargetMb, "MB");
    }

    // A redraw of the whole trend window showing `spanCaption` (all six charts, every curve made
    // again from the readings, new axes): from choosing that span in the list, coming from
    // `fromCaption`, to the window painted. A new reading comes before each.
    bool ReportTrend(const char* spanCaption, const char* fromCaption, unsigned long repeats)
    {
        const PaintCounter counter(ChartWidgets(*tools_.Trend()));
        const int charts = static_cast<int>(QuantityCount);
        const auto times = TimeRounds(
            counter, charts, repeats,
            [&] {
                tools_.TakeReading(day_.Next().reading);
                ChooseSpan(fromCaption);
                RunUntilPainted(counter, charts);
            },
            [&] { ChooseSpan(spanCaption); });
        return ReportTimes(std::string("trend redraw, ") + spanCaption + " view", times);
    }

    // A read's two frames, then the monitor refreshed at once and painted.
    bool ReportMonitor(unsigned long repeats)
    {
        auto* table = tools_.Monitor()->findChild<QTableView*>();
        const PaintCounter counter({table->viewport()});
        SimulatedExchange exchange;
        const auto times = TimeRounds(
            counter, 1, repeats,
            [&] {
                exchange = day_.Next();
                tools_.TakeFrame(exchange.request);
                tools_.TakeFrame(exchange.reply);
            },
            [this] { tools_.Monitor()->Refresh(); });
        return ReportTimes("monitor refresh, a read's frames", times);
    }

    // Reads at the real pace, both windows open and the trend following the last ten minutes.
    bool ReportLive(seconds duration)
    {
        ChooseSpan("10 min");
        const PaintCounter chartPaints(ChartWidgets(*tools_.Trend()));
        const PaintCounter tablePaints({tools_.Monitor()->findChild<QTableView*>()->viewport()});
        int fed = 0;
        QTimer reads;
        reads.setTimerType(Qt::PreciseTimer);
        QObject::connect(&reads, &QTimer::timeout, [this, &fed] {
            Feed(day_.Next());
            ++fed;
        });
        const double cpuBefore = CpuSeconds();
        const auto wallBefore = Clock::now();
        reads.start(SimulatedDay::ReadPeriod);
        QEventLoop loop;
        QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        reads.stop();
        const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
        const double percent = 100 * (CpuSeconds() - cpuBefore) / wall;
        std::printf("%lld s of reads at 2 a second with both windows open: %d reads, %d chart paints, %d "
                    "monitor paints\n",
                    static_cast<long long>(duration.count()), fed, chartPaints.Paints(), tablePaints.Paints());
        return ReportBelow("CPU use of both windows", percent, CpuTargetPercent, "%");
    }

private:
    void ChooseSpan(const char* caption)
    {
        FindWidget<QComboBox>(*tools_.Trend(), QStringLiteral("Span"))->setCurrentText(QString::fromUtf8(caption));
    }

    void Feed(const SimulatedExchange& exchange)
    {
        tools_.TakeFrame(exchange.request);
        tools_.TakeFrame(exchange.reply);
        tools_.TakeReading(exchange.reading);
    }

    QWidget mainWindow_;
    SessionTools tools_;
    SimulatedDay day_;
};

int Usage()
{
    std::fprintf(stderr, "usage: bench_trend [--hours H] [--repeats N] [--live-seconds S]\n");
    return EXIT_FAILURE;
}

struct Options {
    unsigned long hours = DefaultHours;
    unsigned long repeats = DefaultRepeats;
    unsigned long liveSeconds = DefaultLiveSeconds;
};

bool ParseOptions(const std::vector<std::string>& args, Options& options)
{
    for (std::size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return false;
        if (args[i] == "--hours" && ParseArgumentInto(args[i + 1], 1, DefaultHours, options.hours))
            continue;
        if (args[i] == "--repeats" && ParseArgumentInto(args[i + 1], 1, MaxRepeats, options.repeats))
            continue;
        if (args[i] == "--live-seconds" && ParseArgumentInto(args[i + 1], 1, MaxLiveSeconds, options.liveSeconds))
            continue;
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options))
        return Usage();
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    Bench bench;
    if (!bench.OpenWindows()) {
        std::fprintf(stderr, "bench_trend: the windows never came on screen\n");
        return EXIT_FAILURE;
    }
    bool pass = bench.ReportHistory(hours(options.hours));
    pass &= bench.ReportTrend("24 h", "10 min", options.repeats);
    pass &= bench.ReportTrend("10 min", "1 min", options.repeats);
    pass &= bench.ReportMonitor(options.repeats);
    pass &= bench.ReportLive(seconds(options.liveSeconds));
    return pass ? EXIT_SUCCESS : EXIT_FAILURE;
}
