// The trend window over a session filled here, headless: the scroll bar's right end follows the
// newest readings again; new readings redraw at the stretch's pace, never at once; a reading
// that leaves the axes as they were paints only the newest piece of each curve, and the picture
// is the one a whole redraw makes; the charts share one time axis to the pixel, ticked on round
// times after a zoom; a chart ticked on is drawn at once; the cursor line and its values; the
// exports; a dark palette.
#include "app/trend/ChartColours.h"
#include "app/trend/TrendChart.h"
#include "app/trend/TrendWindow.h"
#include "readings/ReadingCsv.h"
#include "tests/support/FindWidget.h"
#include "tests/support/TempDirectory.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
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
    QCheckBox* FindCheckBox(const QString& text) const
    {
        for (QCheckBox* box : window.findChildren<QCheckBox*>())
            if (box->text() == text)
                return box;
        return nullptr;
    }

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

    QCheckBox* powerFactor = FindCheckBox("Power Factor");
    ASSERT_NE(powerFactor, nullptr);
    powerFactor->setChecked(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return below(Quantity::Frequency) > unlabelled + labelHeight / 2; }, 5000))
        << "the chart above takes the labels over";
}

TEST_F(TrendWindowTest, EveryChartPutsATimeAtTheSameX)
{
    // Labels of different widths: the energy's five digits, the power factor's "0.95".
    Add(1200);
    Open();
    const double newest = Ms(Newest());
    const double x = Volts().XOf(newest);
    for (std::size_t q = 0; q < QuantityCount; ++q) {
        const TrendChart& chart = window.Chart(static_cast<Quantity>(q));
        EXPECT_EQ(chart.PlotArea().left(), Volts().PlotArea().left()) << chart.accessibleName().toStdString();
        EXPECT_EQ(chart.PlotArea().right(), Volts().PlotArea().right()) << chart.accessibleName().toStdString();
        EXPECT_EQ(chart.XOf(newest), x) << chart.accessibleName().toStdString();
    }
    EXPECT_EQ(window.Chart(Quantity::Energy).PlotColumns(), Volts().PlotColumns()) << "one width to decimate for";
}

TEST_F(TrendWindowTest, AfterAZoomTheTicksFallOnRoundTimesAndTheSpanListSaysTheSpan)
{
    Add(7200);
    Open();
    // Ten minutes zoomed in twice about a time off any round second.
    const double anchor = Ms(Newest() - minutes(3) - milliseconds(4321));
    emit window.Chart(Quantity::Power).zoomRequested(anchor, 0.8);
    emit window.Chart(Quantity::Power).zoomRequested(anchor, 0.8);
    QCoreApplication::processEvents();
    const auto span = window.Viewport().CurrentSpan();
    EXPECT_EQ(span, milliseconds(384000));
    auto* spanList = FindWidget<QComboBox>(window, QStringLiteral("Span"));
    EXPECT_EQ(spanList->currentText(), QString::fromStdString(SpanText(span)));
    EXPECT_EQ(spanList->currentText(), "6 min 24 s");

    const std::vector<double> ticks = Volts().TimeTickTimes();
    ASSERT_GE(ticks.size(), 3u);
    const double step = ticks[1] - ticks[0];
    EXPECT_TRUE(step == 30000 || step == 60000 || step == 120000) << step;
    for (const double at : ticks) {
        const double offset = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(at)).offsetFromUtc() * 1000.0;
        EXPECT_EQ(std::fmod(at + offset, step), 0.0) << "on a whole multiple of the step, local time";
        EXPECT_GE(at, Ms(window.Viewport().From()));
        EXPECT_LE(at, Ms(window.Viewport().To()));
    }

    spanList->setCurrentText(QStringLiteral("1 h"));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Viewport().CurrentSpan(), hours(1));
    EXPECT_EQ(spanList->count(), 5) << "the zoomed span's entry goes with it";
}

TEST_F(TrendWindowTest, AChartTickedOnIsDrawnAtOnceAlsoWithNoReadingComing)
{
    Add(1200);
    Open();
    QCheckBox* voltage = FindCheckBox("Voltage");
    voltage->setChecked(false);
    QCoreApplication::processEvents();
    Add(100);   // measuring stops after these: nothing will call StoreChanged
    window.Redraw();
    ASSERT_FALSE(ShowsNewest()) << "a hidden chart is not drawn";
    voltage->setChecked(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsNewest(); }, 2000));
}

TEST_F(TrendWindowTest, ThePointerShowsACursorLineAndTheValuesThereWhichCtrlCCopies)
{
    Add(1200);
    Open();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Read 1000, a read of the middle of the stretch.
    const TrendStore::Time at = T0 + milliseconds(500) * 1000;
    TrendChart& power = window.Chart(Quantity::Power);
    const QPoint point(static_cast<int>(std::lround(power.XOf(Ms(at)))), static_cast<int>(power.PlotArea().center().y()));
    QMouseEvent move(QEvent::MouseMove, point, power.mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&power, &move);
    QCoreApplication::processEvents();

    // The read nearest to the time under the pointer's pixel.
    const QRectF plot = power.PlotArea();
    const double pointedMs = Ms(window.Viewport().From()) + (point.x() - plot.left()) / plot.width() *
                                                              Ms(TrendStore::Time{} + window.Viewport().CurrentSpan());
    const std::optional<std::size_t> nearest = store.NearestRead(
        TrendStore::Time{} + duration_cast<TrendStore::Time::duration>(duration<double, std::milli>(pointedMs)));
    ASSERT_TRUE(nearest);
    ASSERT_LE(std::abs(static_cast<long>(*nearest) - 1000), 1);
    const QString readout = window.ReadoutText();
    const MeasurementValues v = store.At(*nearest).values;
    EXPECT_TRUE(readout.startsWith(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(Ms(store.At(*nearest).time)))
                                       .toString("yyyy-MM-dd HH:mm:ss.zzz")))
        << readout.toStdString();
    EXPECT_TRUE(readout.contains(QString("Voltage %1 V").arg(v.voltage / 10.0, 0, 'f', 1))) << readout.toStdString();
    EXPECT_TRUE(readout.contains(QString("Power Factor 0.%1").arg(v.powerFactor))) << readout.toStdString();
    // The same cursor line on every chart, at the pointer's x.
    for (std::size_t q = 0; q < QuantityCount; ++q) {
        TrendChart& chart = window.Chart(static_cast<Quantity>(q));
        const QImage image = chart.grab().toImage();
        const int y = static_cast<int>(chart.PlotArea().top()) + 2;
        EXPECT_NE(image.pixelColor(point.x(), y), image.pixelColor(point.x() + 3, y))
            << chart.accessibleName().toStdString();
    }
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), readout);
}

TEST_F(TrendWindowTest, ExportsTheStretchAsSeenAndItsReadsAsTheRecordingsRows)
{
    Add(1000);
    store.Add(Reading::Failed(T0 + milliseconds(500) * reads_++, ExchangeResult::Failed(ExchangeError::CrcMismatch)));
    Add(199);
    Open();
    const TempDirectory folder;
    QString error;
    const QString csvPath = QString::fromStdString(folder / "stretch.csv");
    ASSERT_TRUE(window.ExportCsv(csvPath, error)) << error.toStdString();
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + 1200) << "the header and every read of the ten minutes shown";
    EXPECT_EQ(lines[0] + "\n", QString::fromStdString(ReadingCsvHeader()));
    EXPECT_EQ(lines[1] + "\n", QString::fromStdString(FormatReadingCsv(Reading::Answered(T0, Values(0)))));
    EXPECT_EQ(lines[1001] + "\n", QString::fromStdString(FormatReadingCsv(
                                      Reading::Failed(T0 + milliseconds(500) * 1000, ExchangeResult::Failed(ExchangeError::CrcMismatch)))));
    EXPECT_EQ(lines[1200] + "\n", QString::fromStdString(FormatReadingCsv(Reading::Answered(Newest(), Values(1199)))));

    const QString picturePath = QString::fromStdString(folder / "stretch.png");
    ASSERT_TRUE(window.ExportPicture(picturePath, error)) << error.toStdString();
    const QImage picture(picturePath);
    ASSERT_FALSE(picture.isNull());
    TrendChart& top = window.Chart(Quantity::Voltage);
    const QPoint topLeft = top.mapTo(top.parentWidget(), QPoint(0, 0));
    EXPECT_EQ(picture.copy(QRect(topLeft, top.size())), top.grab().toImage().convertToFormat(picture.format()))
        << "the charts as they are on screen";
}

TEST_F(TrendWindowTest, ADarkPaletteGivesDarkChartsWithCurvesThatStandOut)
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    window.setPalette(dark);
    Add(1200);
    Open();
    for (std::size_t q = 0; q < QuantityCount; ++q) {
        TrendChart& chart = window.Chart(static_cast<Quantity>(q));
        const QImage image = chart.grab().toImage();
        const QColor background = image.pixelColor(1, 1);
        EXPECT_EQ(background, QColor(0x20, 0x20, 0x20)) << chart.accessibleName().toStdString();
        // The curve's pixels: every colour in the plot that is neither background nor grid.
        const ChartColours colours = ChartColoursFrom(chart.palette());
        EXPECT_GE(ContrastRatio(colours.curve, background), MinCurveContrast);
        int curvePixels = 0;
        const QRect plot = chart.PlotArea().toRect().adjusted(2, 2, -2, -2);
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            for (int x = plot.left(); x <= plot.right(); ++x)
                curvePixels += image.pixelColor(x, y) == colours.curve ? 1 : 0;
        EXPECT_GT(curvePixels, plot.width() / 2) << chart.accessibleName().toStdString();
    }
    const ChartColours light = ChartColoursFrom(QApplication::palette());
    EXPECT_GE(ContrastRatio(light.curve, light.background), MinCurveContrast) << "and in the light one";
    EXPECT_NE(light.background, QColor(0x20, 0x20, 0x20));
}
