/*
 * Tests CIanalogdisplayx, an IGauge bound to a ValueDisplay. Calls made on the GUI thread change
 * the widget at once. Calls from another thread are queued and applied later on the GUI thread, in
 * the order made. Calls with no bound widget, or after the widget is destroyed, queued or not, are
 * ignored without crashing.
 */
#include "display/CIanalogdisplayx.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {
// Values 1 through 200 come from the worker; the expected list below holds one text per value.
constexpr int WorkerValueCount = 200;
constexpr int ArrivalTimeoutMs = 5000;

// Uses all four setters, so each test covers every one.
void DriveAllFour(IGauge& gauge)
{
    gauge.SetPrecision(2);
    gauge.SetUnitsText("kWh");
    gauge.SetValue(123.456);
    gauge.SetFontColor(GaugeColorRed);
}
} // namespace

TEST(CIanalogdisplayx, CallsOnTheGuiThreadTakeEffectAtOnce)
{
    ValueDisplay display;
    CIanalogdisplayx gauge;
    gauge.Bind(&display);
    DriveAllFour(gauge);
    // 123.456 at precision 2 rounds to 123.46, followed by the units.
    EXPECT_EQ(display.shownText(), "123.46 kWh");
    EXPECT_EQ(display.digitColor(), QColor(255, 0, 0));
}

TEST(CIanalogdisplayx, UnboundOrWidgetGoneIgnoresCalls)
{
    CIanalogdisplayx unbound;
    DriveAllFour(unbound);

    auto display = std::make_unique<ValueDisplay>();
    CIanalogdisplayx gauge;
    gauge.Bind(display.get());
    // The widget is destroyed while the gauge is still bound to it; the calls that follow must be
    // ignored.
    display.reset();
    DriveAllFour(gauge);
    SUCCEED();
}

TEST(CIanalogdisplayx, WorkerCallsArriveInOrderOnTheGuiThread)
{
    ValueDisplay display;
    CIanalogdisplayx gauge;
    gauge.Bind(&display);
    std::vector<QString> seen;
    std::vector<QThread*> appliedOn;
    // Direct, so that each entry names the thread the setter ran on.
    QObject::connect(
        &display, &ValueDisplay::shownTextChanged, &display,
        [&](const QString& text) {
            seen.push_back(text);
            appliedOn.push_back(QThread::currentThread());
        },
        Qt::DirectConnection);

    std::thread worker([&gauge] {
        for (int i = 1; i <= WorkerValueCount; ++i)
            gauge.SetValue(i);
        gauge.SetPrecision(0);
        gauge.SetUnitsText("Wh");
    });
    worker.join();
    // After join the worker has made every call, yet none has reached the widget: they wait in the
    // event queue until events are processed on this thread.
    EXPECT_TRUE(seen.empty()) << "the worker must not touch the widget itself";
    // Still the starting text: zero at precision 1.
    EXPECT_EQ(display.shownText(), "0.0");

    QDeadlineTimer deadline(ArrivalTimeoutMs);
    // Pumps events until the last queued call shows, with a five-second bound so a lost call fails
    // instead of hanging.
    while (display.shownText() != "200 Wh" && !deadline.hasExpired())
        QCoreApplication::processEvents();

    // Each value first at the starting precision 1, e.g. "1.0", then "200" once precision drops to
    // 0, then "200 Wh" once the units arrive, with one signal per change of text.
    std::vector<QString> expected;
    for (int i = 1; i <= WorkerValueCount; ++i)
        expected.push_back(QString::number(i) + ".0");
    expected.push_back("200");
    expected.push_back("200 Wh");
    EXPECT_EQ(seen, expected);
    // Every entry must name this thread, the one running the test's event loop.
    EXPECT_EQ(appliedOn, std::vector<QThread*>(seen.size(), QThread::currentThread()));
}

TEST(CIanalogdisplayx, QueuedCallsForAWidgetGoneAreDropped)
{
    auto display = std::make_unique<ValueDisplay>();
    CIanalogdisplayx gauge;
    gauge.Bind(display.get());
    std::thread worker([&gauge] { DriveAllFour(gauge); });
    worker.join();
    // Destroyed before the queued calls are processed, so processEvents delivers them to a gauge
    // whose widget is gone.
    display.reset();
    QCoreApplication::processEvents();
    SUCCEED();
}
