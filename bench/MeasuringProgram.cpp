#include "bench/MeasuringProgram.h"

#include "app/CMERIDOXVevoziApp.h"
#include "app/CMERIDOXVevoziDlg.h"
#include "bench/Figures.h"
#include "bench/OwnProcess.h"
#include "bench/SimulatedDay.h"
#include "dialogs/CComSetDlg.h"
#include "tests/support/FindWidget.h"
#include "tools/common/WhenModal.h"

#include <QAction>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr double ShownTargetMs = 500;
constexpr double CpuTargetPercent = 1;
constexpr double MemoryTargetMb = 80;
constexpr int ShowLimitMs = 10000;
constexpr int WorkerEndLimitMs = 5000;
constexpr std::size_t ReadsPerLook = 120;   // the event loop runs after every minute of history fed

// Notes when the window first came on screen, as its expose event arrives.
class ExposeClock : public QObject {
public:
    explicit ExposeClock(QWindow& window) : window_(window) { window_.installEventFilter(this); }
    std::optional<Clock::time_point> ExposedAt() const { return exposedAt_; }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!exposedAt_ && event->type() == QEvent::Expose && window_.isExposed())
            exposedAt_ = Clock::now();
        return false;
    }

private:
    QWindow& window_;
    std::optional<Clock::time_point> exposedAt_;
};

QPushButton* Button(const QWidget& parent, const char* caption)
{
    return FindWidget<QPushButton>(parent, QString::fromUtf8(caption));
}

bool Press(const QWidget& parent, const char* caption)
{
    QPushButton* button = Button(parent, caption);
    if (button == nullptr || !button->isEnabled()) {
        std::fprintf(stderr, "bench_measuring: no enabled \"%s\" button\n", caption);
        return false;
    }
    button->click();
    return true;
}

// "Set COM Port", then OK in its dialog, which offers the window's port (COM1 at start).
bool ChooseComPort(CMERIDOXVevoziDlg& window)
{
    WhenModal<CComSetDlg>([](CComSetDlg& dialog) {
        if (QPushButton* ok = Button(dialog, "OK"))
            ok->click();
    });
    return Press(window, "Set COM Port") && window.Settings().portNumber == MeasuringPort;
}

// Lets the event loop run for `duration` without waking it for anything of our own.
void RunEventsFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Measures for `duration` and returns the CPU use over it in % of one core.
double MeasureCpuPercent(std::chrono::seconds duration)
{
    const double cpuBefore = CpuSeconds();
    const auto wallBefore = Clock::now();
    RunEventsFor(duration);
    const double cpu = CpuSeconds() - cpuBefore;
    const std::chrono::duration<double> wall = Clock::now() - wallBefore;
    return 100 * cpu / wall.count();
}
// Shows the window; the time from the process start until it came on screen.
std::optional<Milliseconds> ShowWindow(CMERIDOXVevoziDlg& window, Clock::time_point startedAt)
{
    window.winId();   // the window's native side, to watch it come on screen; show() would make it anyway
    ExposeClock exposeClock(*window.windowHandle());
    window.show();
    if (!QTest::qWaitFor([&] { return exposeClock.ExposedAt().has_value(); }, ShowLimitMs)) {
        std::fprintf(stderr, "bench_measuring: the window never came on screen\n");
        return std::nullopt;
    }
    return *exposeClock.ExposedAt() - startedAt;
}

// "Trend…" and "Bus Monitor…" from the window's menu, then a day of reads in them.
void OpenBesideWindows(CMERIDOXVevoziDlg& window)
{
    for (QAction* action : window.Tools().Actions()) {
        if (action->text().startsWith(QStringLiteral("Trend")) || action->text().startsWith(QStringLiteral("Bus Monitor")))
            action->trigger();
    }
    const auto start = Clock::now();
    SimulatedDay().Feed(window.Tools(), std::chrono::hours(24), ReadsPerLook);
    std::printf("trend and bus monitor open, a day of reads fed in %.1f s (%zu samples kept)\n",
                std::chrono::duration<double>(Clock::now() - start).count(), window.Tools().Store().Size());
    std::fflush(stdout);
}
} // namespace

int RunMeasuringProgram(int& argc, char** argv, Clock::time_point startedAt, std::chrono::seconds measuring,
                        BesideWindows windows)
{
    CMERIDOXVevoziApp app(argc, argv);
    CMERIDOXVevoziDlg window;
    const std::optional<Milliseconds> shown = ShowWindow(window, startedAt);
    if (!shown || !ChooseComPort(window))
        return EXIT_FAILURE;
    if (windows == BesideWindows::Open)
        OpenBesideWindows(window);
    if (!Press(window, "Start Measure"))
        return EXIT_FAILURE;
    const double cpuPercent = MeasureCpuPercent(measuring);
    if (!Press(window, "Exit Measure") ||
        !QTest::qWaitFor([&] { return !window.WorkerRunning(); }, WorkerEndLimitMs)) {
        std::fprintf(stderr, "bench_measuring: measuring did not end\n");
        return EXIT_FAILURE;
    }

    bool pass = ReportBelow("time to the shown window", shown->count(), ShownTargetMs, "ms");
    pass &= ReportBelow("CPU use while measuring", cpuPercent, CpuTargetPercent, "%");
    pass &= ReportBelow("peak memory (VmHWM)", MemoryMb("VmHWM:"), MemoryTargetMb, "MB");
    return pass ? EXIT_SUCCESS : EXIT_FAILURE;
}
