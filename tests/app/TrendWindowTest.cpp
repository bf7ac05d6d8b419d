// The trend window over a session filled here, headless: the scroll bar's right end follows the
// newest readings again; new readings redraw at the stretch's pace, never at once; a reading
// that leaves the axes as they were paints only the newest piece of each curve, and the picture
// is the one a whole redraw makes.
#include "app/trend/TrendChart.h"
#include "app/trend/TrendWindow.h"
#include "tests/support/FindWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono;

namespace {
// On a whole minute, so that the following end's steps (10 s of 10 minutes) fall on known reads.
const TrendStore::Time T0 = TrendStore::Time{} + hours(24 * 365 * 50);

double Ms(TrendStore::Time t)
{
    return duration<double, std::milli>(t.time_since_epoch()).count();
}

// Readings that wander inside one band, so that the value axis keeps its range.
MeasurementValues Values(int i)
{
    MeasurementValues v;
    v.voltage = static_cast<uint16_t>(2290 + i * 7 % 20);
    v.current = static_cast<uint32_t>(4000 + i * 13 % 500);
    v.power = static_cast<uint32_t>(9000 + i * 31 % 900);
    v.energy = static_cast<uint32_t>(10000 + i / 100);
    v.frequency = static_cast<uint16_t>(499 + i % 3);
    v.powerFactor = static_cast<uint16_t>(94 + i % 4);
    return v;
}

// The union of what a widget painted since the last Take().
class PaintedArea : public QObject {
public:
    explicit PaintedArea(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            area_ = area_.united(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
    QRect Take() { return std::exchange(area_, QRect()); }

private:
    QRect area_;
};

class TrendWindowTest : public ::testing::Test {
protected:
    void Add(int count)
    {
        for (int i = 0; i < count; ++i, ++reads_)
            store.Add(Reading::Answered(T0 + milliseconds(500) * reads_, Values(reads_)));
    }
    TrendStore::Time Newest() const { return store.At(store.Size() - 1).time; }
    void Open()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.Redraw();
        QCoreApplication::processEvents();
    }
    const TrendChart& Volts() const { return window.Chart(Quantity::Voltage); }
    bool ShowsNewest() const { return !Volts().Shown().empty() && Volts().Shown().back().timeMs == Ms(Newest()); }
    // The window as it is on screen now: what has been painted, not a fresh rendering.
    QImage OnScreen() const { return window.screen()->grabWindow(window.winId()).toImage(); }

    TrendStore store;
    TrendWindow window{store};
    int reads_ = 0;
};
} // namespace

TEST_F(TrendWindowTest, TheScrollBarsRightEndFollowsTheNewestReadingsAgain)
{
    store.Add(Reading::Answered(T0 - milliseconds(300), Values(0)));   // a session starting off the second
    Add(7200);
    Open();
    auto* bar = FindWidget<QScrollBar>(window, QStringLiteral("Position in the session"));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(window.Viewport().Following());

    bar->setValue(0);
    EXPECT_FALSE(window.Viewport().Following());
    EXPECT_EQ(window.Viewport().From(), T0 - milliseconds(300)) << "the session's start";
    bar->setValue(bar->maximum());
    EXPECT_TRUE(window.Viewport().Following()) << "the right end is the newest reading";

    Add(30);
    window.StoreChanged();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsNewest(); }, 5000));
}

TEST_F(TrendWindowTest, NewReadingsRedrawAtTheStretchsPaceAndAChoiceAtOnce)
{
    Add(7200);
    Open();
    ASSERT_TRUE(ShowsNewest());
    EXPECT_GE(window.FollowInterval(), milliseconds(1000));

    window.Redraw();
    const auto drawnAt = steady_clock::now();
    for (int i = 0; i < 3; ++i) {
        Add(1);
        window.StoreChanged();
    }
    EXPECT_TRUE(window.StatusText().startsWith("Reads answered: 7200 ")) << "the status waits for the curves";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsNewest(); }, 5000));
    EXPECT_TRUE(window.StatusText().startsWith("Reads answered: 7203 ")) << "and comes with them";
    // A coarse timer may fire up to 5 % early.
    EXPECT_GE(steady_clock::now() - drawnAt, window.FollowInterval() * 9 / 10) << "not at once";

    Add(1);
    window.StoreChanged();
    FindWidget<QComboBox>(window, QStringLiteral("Span"))->setCurrentText(QStringLiteral("1 h"));
    QCoreApplication::processEvents();
    // An hour on a plot of some 700 columns: the newest reading is in the last, some 5 s wide.
    EXPECT_GT(Volts().Shown().back().timeMs, Ms(Newest() - seconds(10)))
        << "a span chosen redraws at the next turn, with what came meanwhile";
    EXPECT_LE(Volts().Shown().front().timeMs, Ms(Newest() - minutes(59))) << "the last hour";
}

TEST_F(TrendWindowTest, AReadingPaintsOnlyTheNewestPieceAndLeavesTheWholePicture)
{
    // The newest read 9.5 s after a step of the following end: the next 19 keep the axes.
    // Every chart: the frequency's values lie on its scale's ticks, the lowest a rounding
    // error below the axis's minimum.
    Add(7182);
    Open();
    std::vector<std::unique_ptr<PaintedArea>> painted;
    for (std::size_t q = 0; q < QuantityCount; ++q)
        painted.push_back(std::make_unique<PaintedArea>(window.Chart(static_cast<Quantity>(q))));
    const double plotWidth = Volts().PlotArea().width();
    for (int i = 0; i < 19; ++i) {
        Add(1);
        window.Redraw();
        QCoreApplication::processEvents();
        ASSERT_TRUE(ShowsNewest());
        for (std::size_t q = 0; q < QuantityCount; ++q) {
            const QRect area = painted[q]->Take();
            EXPECT_LT(area.width(), plotWidth / 20)
                << window.Chart(static_cast<Quantity>(q)).accessibleName().toStdString() << ", read " << i << ": "
                << area.width() << " px painted";
        }
    }
    const QImage piecewise = OnScreen();
    for (std::size_t q = 0; q < QuantityCount; ++q)
        window.Chart(static_cast<Quantity>(q)).repaint();
    EXPECT_TRUE(OnScreen() == piecewise) << "the pieces painted make the picture a whole redraw makes";

    Add(1);   // past the step: the axes move, the whole plot is painted again
    window.Redraw();
    QCoreApplication::processEvents();
    for (const auto& chart : painted)
        EXPECT_GE(chart->Take().width(), plotWidth);
}

TEST_F(TrendWindowTest, ACurveOnTheAxisEndsIsDrawnOnThePlotsEdges)
{
    // The frequency at 50.0 Hz for long stretches and 50.1 Hz for a while between them: its
    // scale's lowest and highest ticks, the plot's edges.
    for (int i = 0; i < 1200; ++i) {
        MeasurementValues v = Values(i);
        v.frequency = i % 200 < 150 ? 500 : 501;
        store.Add(Reading::Answered(T0 + milliseconds(500) * i, v));
    }
    Open();
    TrendChart& chart = window.Chart(Quantity::Frequency);
    const QImage image = chart.grab().toImage();
    const QRect plot = chart.PlotArea().toRect();
    const QColor curve(0x20, 0x6a, 0xc8);
    const auto curvePixelsNear = [&](int y) {
        int count = 0;
        for (int row = y - 1; row <= y + 1; ++row)
            for (int x = plot.left(); x <= plot.right(); ++x)
                count += image.pixelColor(x, row) == curve ? 1 : 0;
        return count;
    };
    EXPECT_GT(curvePixelsNear(plot.bottom()), plot.width() / 4) << "the lowest value, on the bottom edge";
    EXPECT_GT(curvePixelsNear(plot.top()), plot.width() / 4) << "the highest value, on the top edge";
}

TEST_F(TrendWindowTest, TheLowestChartShownLabelsTheTimeAxis)
{
    Add(1200);
    Open();
    // What lies below a chart's plot: room for the time labels, or only the margin.
    const auto below = [&](Quantity q) {
        const TrendChart& chart = window.Chart(q);
        return chart.height() - chart.PlotArea().bottom();
    };
    const double labelHeight = QFontMetricsF(window.Chart(Quantity::Voltage).font()).height();
    const double unlabelled = below(Quantity::Frequency);
    EXPECT_GT(below(Quantity::PowerFactor), unlabelled + labelHeight / 2) << "room for the time labels";

    QCheckBox* powerFactor = nullptr;
    for (QCheckBox* box : window.findChildren<QCheckBox*>())
        powerFactor = box->text() == "Power Factor" ? box : powerFactor;
    ASSERT_NE(powerFactor, nullptr);
    powerFactor->setChecked(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return below(Quantity::Frequency) > unlabelled + labelHeight / 2; }, 5000))
        << "the chart above takes the labels over";
}
