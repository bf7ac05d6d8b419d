/*
 * Holds one TrendChart per quantity under a row of check boxes, with a span list, a scroll bar
 * through the session, a readout line and a status line. StoreChanged throttles drawing through a
 * single-shot timer. Redraw fits the viewport to the store's first and last sample, then syncs the
 * scroll bar and the span list. It builds curves thinned to the first shown chart's columns, hands
 * them to the shown charts and aligns their plots. Settings made from code raise guard flags so
 * the span list and scroll bar do not feed back into the viewport. The charts' zoom and pan
 * requests change the viewport and schedule a redraw; pointer moves set every chart's cursor and
 * fill the readout.
 */
#include "app/trend/TrendWindow.h"

#include "app/StatusLine.h"
#include "app/trend/TrendChart.h"
#include "core/trend/TrendExport.h"
#include "readings/FixedUnits.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {
using namespace std::chrono;

// A caption for the span list, and the span set on the viewport when it is picked.
struct SpanChoice {
    const char* caption;
    milliseconds span;
};
constexpr std::array<SpanChoice, 5> SpanChoices{{
    {"1 min", minutes(1)},
    {"10 min", minutes(10)},
    {"1 h", hours(1)},
    {"6 h", hours(6)},
    {"24 h", hours(24)},
}};
constexpr int DefaultSpanChoice = 1;
// Where the span list names a span that none of its choices is.
constexpr int ZoomedSpanEntry = static_cast<int>(SpanChoices.size());
constexpr int InitialWidth = 760;
constexpr int InitialHeight = 740;
// A trend of minutes or hours shows nothing new faster; the gauges show the present moment.
constexpr milliseconds MinFollowInterval{1000};
constexpr const char* ReadoutSeparator = "    ";
constexpr const char* WidestSpanText = "24 h 59 min";

double Ms(TrendStore::Time t)
{
    return duration<double, std::milli>(t.time_since_epoch()).count();
}

// The inverse of Ms. duration_cast truncates to the store's clock tick.
TrendStore::Time FromMs(double ms)
{
    return TrendStore::Time{} + duration_cast<TrendStore::Time::duration>(duration<double, std::milli>(ms));
}

// Milliseconds are cut to whole ones before QDateTime formats them in local time.
QString LocalTime(TrendStore::Time t, const QString& format)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(Ms(t))).toString(format);
}

// A file named after the stretch's end: "vevozi-trend-2026-12-13T09-30-00.png".
QString ExportName(TrendStore::Time end, const QString& suffix)
{
    // The time is written with hyphens in place of colons, which some file systems do not allow in
    // names.
    return QStringLiteral("vevozi-trend-%1.%2").arg(LocalTime(end, QStringLiteral("yyyy-MM-ddTHH-mm-ss")), suffix);
}

// The scroll bar counts seconds from the earliest end the stretch can take.
constexpr int ScrollStepSeconds = 1;
} // namespace

TrendWindow::TrendWindow(const TrendStore& store, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store), state_(QStringLiteral("stopped")), redrawTimer_(new QTimer(this)),
      statusTimer_(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Trend"));
    resize(InitialWidth, InitialHeight);
    // Single-shot: each start() restarts the wait, so schedules made close together end in one
    // Redraw.
    redrawTimer_->setSingleShot(true);
    connect(redrawTimer_, &QTimer::timeout, this, &TrendWindow::Redraw);
    statusTimer_->setSingleShot(true);
    connect(statusTimer_, &QTimer::timeout, this, &TrendWindow::UpdateStatus);
    BuildControls();
    BuildMenu();
}

void TrendWindow::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    for (std::size_t q = 0; q < QuantityCount; ++q) {
        shown_[q] = new QCheckBox(QString::fromUtf8(Quantities[q].caption), this);
        shown_[q]->setChecked(true);
        top->addWidget(shown_[q]);
    }
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("Span:"), this));
    span_ = new QComboBox(this);
    span_->setAccessibleName(QStringLiteral("Span"));
    for (const SpanChoice& choice : SpanChoices)
        span_->addItem(QString::fromUtf8(choice.caption));
    // The index is set before currentIndexChanged is connected below, so this first choice does
    // not reach the viewport.
    span_->setCurrentIndex(DefaultSpanChoice);
    // Wide enough for a zoomed span ("23 h 59 min") from the start: a list that grew with its
    // text would lay the window out again at every change of span.
    span_->setMinimumContentsLength(static_cast<int>(std::strlen(WidestSpanText)));
    span_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    top->addWidget(span_);
    layout->addLayout(top);

    chartArea_ = new QWidget(this);
    auto* charts = new QVBoxLayout(chartArea_);
    charts->setContentsMargins(0, 0, 0, 0);
    for (std::size_t q = 0; q < QuantityCount; ++q) {
        charts_[q] = new TrendChart(static_cast<Quantity>(q), chartArea_);
        // With stretch 1 each, the shown charts share the area's height equally.
        charts->addWidget(charts_[q], 1);
        // Hiding or showing a chart can change which one is lowest, and so which one labels the
        // time axis.
        connect(shown_[q], &QCheckBox::toggled, this, [this, q](bool shown) {
            charts_[q]->setVisible(shown);
            LabelLowestChart();
            // A chart shown again draws the stretch at once, also when no reading comes.
            ScheduleRedraw();
        });
        connect(charts_[q], &TrendChart::zoomRequested, this, [this](double anchorMs, double factor) {
            viewport_.ZoomAround(FromMs(anchorMs), factor);
            ScheduleRedraw();
        });
        connect(charts_[q], &TrendChart::panRequested, this, [this](double deltaMs) {
            // The pan delta is truncated to whole milliseconds.
            viewport_.PanBy(milliseconds(static_cast<long long>(deltaMs)));
            ScheduleRedraw();
        });
        connect(charts_[q], &TrendChart::pointerAt, this, &TrendWindow::PointerAt);
    }
    layout->addWidget(chartArea_, 1);
    LabelLowestChart();
    scroll_ = new QScrollBar(Qt::Horizontal, this);
    scroll_->setAccessibleName(QStringLiteral("Position in the session"));
    layout->addWidget(scroll_);
    readout_ = MakeStatusLine(*this, QStringLiteral("Values at the cursor"));
    readout_->setPlaceholderText(QStringLiteral("Point at the charts for the values at a time (Ctrl+C copies them)."));
    layout->addWidget(readout_);
    status_ = MakeStatusLine(*this, QStringLiteral("Trend status"));
    layout->addWidget(status_);

    connect(span_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // ShowSpan sets the index from code with settingSpan_ raised. The zoomed entry names no
        // choice, so picking it changes nothing.
        if (settingSpan_ || index < 0 || index >= ZoomedSpanEntry)
            return;
        viewport_.SetSpan(SpanChoices[static_cast<std::size_t>(index)].span);
        ScheduleRedraw();
    });
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
        // UpdateScrollBar sets the value from code with settingScroll_ raised. Example: a value of
        // 30 shows the stretch ending 30 s after the earliest end.
        if (settingScroll_)
            return;
        // The bar counts whole seconds; its right end is the newest reading, and follows it.
        if (value == scroll_->maximum())
            viewport_.Follow();
        else
            viewport_.ShowEndingAt(viewport_.EarliestEnd() + seconds(value));
        ScheduleRedraw();
    });
    UpdateStatus();
}

void TrendWindow::BuildMenu()
{
    menu_ = new QMenu(this);
    QAction* copy = menu_->addAction(QStringLiteral("Copy Values"), this, &TrendWindow::CopyReadout);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WindowShortcut);
    // The action is added to the window as well, so Ctrl+C works without opening the menu.
    addAction(copy);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Export Picture (PNG)…"), this, [this] {
        Export(QStringLiteral("Export Picture"), QStringLiteral("png"), QStringLiteral("PNG pictures (*.png)"),
               &TrendWindow::ExportPicture);
    });
    menu_->addAction(QStringLiteral("Export Readings (CSV)…"), this, [this] {
        Export(QStringLiteral("Export Readings"), QStringLiteral("csv"), QStringLiteral("CSV files (*.csv)"),
               &TrendWindow::ExportCsv);
    });
}

void TrendWindow::contextMenuEvent(QContextMenuEvent* event)
{
    menu_->popup(event->globalPos());
    event->accept();
}

void TrendWindow::LabelLowestChart()
{
    bool below = false;   // a chart shown below this one
    // Walks from the bottom chart up; once a shown chart has been passed, every chart above it
    // gets no labels. Example: with the last two unchecked, the one above them labels the axis.
    for (std::size_t q = QuantityCount; q-- > 0;) {
        charts_[q]->SetTimeLabelsVisible(shown_[q]->isChecked() && !below);
        below = below || shown_[q]->isChecked();
    }
}

void TrendWindow::AlignPlots()
{
    double room = 0;
    // The room is taken over shown charts only but given to every chart; it is 0 when none is
    // shown.
    for (std::size_t q = 0; q < QuantityCount; ++q) {
        if (shown_[q]->isChecked())
            room = std::max(room, charts_[q]->LabelRoom());
    }
    for (TrendChart* chart : charts_)
        chart->SetSharedLeftRoom(room);
}

// The topmost checked chart, or null when none is checked.
const TrendChart* TrendWindow::FirstShown() const
{
    for (std::size_t q = 0; q < QuantityCount; ++q) {
        if (shown_[q]->isChecked())
            return charts_[q];
    }
    return nullptr;
}

void TrendWindow::StoreChanged()
{
    // The status line waits for the next redraw, a second at the most: painted apart from the
    // curves, it would cost a pass over the window of its own.
    if (!statusTimer_->isActive())
        statusTimer_->start(MinFollowInterval);
    if (redrawTimer_->isActive())
        return;
    const auto sinceLast = duration_cast<milliseconds>(steady_clock::now() - lastRedraw_);
    // Example: with an interval of 1000 ms and the last redraw 300 ms ago, the wait is 700 ms;
    // after 1500 ms it is 0.
    redrawTimer_->start(std::max(FollowInterval() - sinceLast, milliseconds(0)));
}

milliseconds TrendWindow::FollowInterval() const
{
    const TrendChart* chart = FirstShown();
    // Example: a 1 h span over 600 columns gives 6000 ms, so a redraw comes about once per column;
    // a 1 min span gives 100 ms, raised to the 1000 ms floor. With no chart shown, the whole span
    // is one column.
    const auto column = viewport_.CurrentSpan() / (chart ? chart->PlotColumns() : 1);
    return std::max(MinFollowInterval, duration_cast<milliseconds>(column));
}

void TrendWindow::SetState(const QString& state)
{
    state_ = state;
    UpdateStatus();
}

void TrendWindow::SetRecording(const QString& recording)
{
    // Only a change between empty and not empty updates the status at once.
    const bool startedOrStopped = recording.isEmpty() != recording_.isEmpty();
    recording_ = recording;
    // The row count comes with the next redraw, as the read counts do.
    if (startedOrStopped)
        UpdateStatus();
}

void TrendWindow::ScheduleRedraw()
{
    // A pending wait is replaced by 0, so a redraw the user asked for never waits for the follow
    // interval.
    redrawTimer_->start(0);
}

void TrendWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Redraw skips the charts while the window is not visible, so showing it draws again.
    ScheduleRedraw();
}

void TrendWindow::Redraw()
{
    redrawTimer_->stop();
    // The time of this redraw lets StoreChanged space the next one.
    lastRedraw_ = steady_clock::now();
    statusTimer_->stop();
    UpdateStatus();
    // An empty store has no session for the viewport; only the status is updated.
    if (store_.Size() == 0)
        return;
    // The viewport learns the session before the scroll bar and span list read it.
    viewport_.SetSession(store_.At(0).time, store_.At(store_.Size() - 1).time);
    UpdateScrollBar();
    ShowSpan();
    // Nothing to draw for a window nobody sees; showing it draws again.
    const TrendChart* first = FirstShown();
    if (!isVisible() || isMinimized() || first == nullptr)
        return;
    // The plots share their width: each decimates for it. New value labels may move the plots'
    // left edge by a few pixels after that: a column's two points then take a little more or
    // less than a pixel, which nobody sees, and the curves are not made twice.
    const TrendCurveSet curves = MakeTrendCurves(store_, viewport_.From(), viewport_.To(),
                                                 static_cast<std::size_t>(first->PlotColumns()));
    // Hidden charts keep the curves they last had.
    for (std::size_t q = 0; q < QuantityCount; ++q) {
        if (shown_[q]->isChecked())
            charts_[q]->Show(curves[q], Ms(viewport_.From()), Ms(viewport_.To()));
    }
    // Aligned after Show, since new curves can change a chart's value labels and so the room they
    // need.
    AlignPlots();
}

void TrendWindow::ShowSpan()
{
    settingSpan_ = true;
    const auto choice = std::find_if(SpanChoices.begin(), SpanChoices.end(),
                                     [this](const SpanChoice& c) { return c.span == viewport_.CurrentSpan(); });
    if (choice != SpanChoices.end()) {
        // A count above ZoomedSpanEntry means the zoomed entry exists; it is removed once the span
        // is one of the choices.
        if (span_->count() > ZoomedSpanEntry)
            span_->removeItem(ZoomedSpanEntry);
        span_->setCurrentIndex(static_cast<int>(choice - SpanChoices.begin()));
    } else {
        const QString text = QString::fromStdString(SpanText(viewport_.CurrentSpan()));
        // The zoomed entry is added once; after that only its text changes.
        if (span_->count() == ZoomedSpanEntry)
            span_->addItem(text);
        span_->setItemText(ZoomedSpanEntry, text);
        span_->setCurrentIndex(ZoomedSpanEntry);
    }
    settingSpan_ = false;
}

void TrendWindow::UpdateScrollBar()
{
    settingScroll_ = true;
    // Whole seconds, truncated, from the earliest end the stretch can take to the latest.
    const auto range = duration_cast<seconds>(viewport_.LatestEnd() - viewport_.EarliestEnd()).count();
    scroll_->setRange(0, static_cast<int>(range / ScrollStepSeconds));
    scroll_->setPageStep(static_cast<int>(duration_cast<seconds>(viewport_.CurrentSpan()).count()));
    // At the latest end the value equals the maximum, which the valueChanged handler treats as
    // following the newest reading.
    scroll_->setValue(static_cast<int>(duration_cast<seconds>(viewport_.To() - viewport_.EarliestEnd()).count()));
    settingScroll_ = false;
}

void TrendWindow::PointerAt(std::optional<double> timeMs)
{
    for (TrendChart* chart : charts_)
        chart->SetCursor(timeMs);
    // None when the pointer left the charts or the store finds no read near the time.
    const std::optional<std::size_t> nearest = timeMs ? store_.NearestRead(FromMs(*timeMs)) : std::nullopt;
    // The values stay after the pointer left, for Ctrl+C.
    if (!nearest)
        return;
    const TrendSample& sample = store_.At(*nearest);
    QStringList parts{LocalTime(sample.time, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))};
    // An answered read shows the checked quantities' values; a failed one shows its error text
    // instead.
    if (sample.kind == TrendSample::Kind::Answered) {
        const auto fixed = FixedValues(sample.values);
        for (std::size_t q = 0; q < QuantityCount; ++q) {
            if (shown_[q]->isChecked())
                parts << QStringLiteral("%1 %2").arg(QString::fromUtf8(Quantities[q].caption),
                                                     QString::fromStdString(WithUnit(fixed[q], Quantities[q].quantity)));
        }
    } else {
        parts << QStringLiteral("failed: %1").arg(QString::fromStdString(store_.ErrorText(sample)));
    }
    ShowStatus(*readout_, parts.join(QLatin1String(ReadoutSeparator)));
}

QString TrendWindow::ReadoutText() const
{
    return readout_->text();
}

void TrendWindow::CopyReadout() const
{
    // An empty readout leaves the clipboard as it was.
    if (!readout_->text().isEmpty())
        QApplication::clipboard()->setText(readout_->text());
}

bool TrendWindow::ExportPicture(const QString& path, QString& error) const
{
    // grab paints the chart area as it is shown, so only the checked charts are in the picture.
    if (chartArea_->grab().save(path, "PNG"))
        return true;
    error = QStringLiteral("the picture could not be written");
    return false;
}

bool TrendWindow::ExportCsv(const QString& path, QString& error) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves an existing file as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::fromStdString(TrendCsv(store_, viewport_.From(), viewport_.To())));
        if (file.commit())
            return true;
    }
    error = file.errorString();
    return false;
}

void TrendWindow::Export(const QString& title, const QString& suffix, const QString& filter,
                         bool (TrendWindow::*write)(const QString&, QString&) const)
{
    const QString path = QFileDialog::getSaveFileName(this, title, ExportName(viewport_.To(), suffix), filter);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    QString error;
    if (!(this->*write)(path, error))
        QMessageBox::warning(this, QCoreApplication::applicationName(),
                             QStringLiteral("Cannot export to %1: %2").arg(path, error));
}

QString TrendWindow::StatusText() const
{
    return status_->text();
}

void TrendWindow::UpdateStatus()
{
    const auto last = store_.LastAnswered();
    // Shows "none" until some read has been answered.
    const QString lastText = last ? LocalTime(*last, QStringLiteral("HH:mm:ss")) : QStringLiteral("none");
    QString text = QStringLiteral("Reads answered: %1    failed: %2    last good read: %3    state: %4")
                       .arg(store_.Answered())
                       .arg(store_.Failed())
                       .arg(lastText, state_);
    if (!recording_.isEmpty())
        text += QLatin1String(ReadoutSeparator) + recording_;
    ShowStatus(*status_, text);
}
