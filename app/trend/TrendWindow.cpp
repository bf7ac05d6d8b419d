#include "app/trend/TrendWindow.h"

#include "app/trend/TrendChart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
using namespace std::chrono;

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
constexpr int InitialWidth = 760;
constexpr int InitialHeight = 720;
// A trend of minutes or hours shows nothing new faster; the gauges show the present moment.
constexpr milliseconds MinFollowInterval{1000};

double Ms(TrendStore::Time t)
{
    return duration<double, std::milli>(t.time_since_epoch()).count();
}

TrendStore::Time FromMs(double ms)
{
    return TrendStore::Time{} + duration_cast<TrendStore::Time::duration>(duration<double, std::milli>(ms));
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
    redrawTimer_->setSingleShot(true);
    connect(redrawTimer_, &QTimer::timeout, this, &TrendWindow::Redraw);
    statusTimer_->setSingleShot(true);
    connect(statusTimer_, &QTimer::timeout, this, &TrendWindow::UpdateStatus);
    BuildControls();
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
    span_->setCurrentIndex(DefaultSpanChoice);
    top->addWidget(span_);
    layout->addLayout(top);

    for (std::size_t q = 0; q < QuantityCount; ++q) {
        charts_[q] = new TrendChart(static_cast<Quantity>(q), this);
        layout->addWidget(charts_[q], 1);
        connect(shown_[q], &QCheckBox::toggled, this, [this, q](bool shown) {
            charts_[q]->setVisible(shown);
            LabelLowestChart();
        });
        connect(charts_[q], &TrendChart::zoomRequested, this, [this](double anchorMs, double factor) {
            viewport_.ZoomAround(FromMs(anchorMs), factor);
            ScheduleRedraw();
        });
        connect(charts_[q], &TrendChart::panRequested, this, [this](double deltaMs) {
            viewport_.PanBy(milliseconds(static_cast<long long>(deltaMs)));
            ScheduleRedraw();
        });
    }
    LabelLowestChart();
    scroll_ = new QScrollBar(Qt::Horizontal, this);
    scroll_->setAccessibleName(QStringLiteral("Position in the session"));
    layout->addWidget(scroll_);
    // A read-only line that looks like a label: its text changes with every reading, and a
    // label would lay the whole window out again each time.
    status_ = new QLineEdit(this);
    status_->setReadOnly(true);
    status_->setFrame(false);
    QPalette palette = status_->palette();
    palette.setBrush(QPalette::Base, palette.brush(QPalette::Window));
    status_->setPalette(palette);
    status_->setAccessibleName(QStringLiteral("Trend status"));
    layout->addWidget(status_);

    connect(span_, &QComboBox::currentIndexChanged, this, [this](int index) {
        viewport_.SetSpan(SpanChoices[static_cast<std::size_t>(index)].span);
        ScheduleRedraw();
    });
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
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

void TrendWindow::LabelLowestChart()
{
    bool below = false;   // a chart shown below this one
    for (std::size_t q = QuantityCount; q-- > 0;) {
        charts_[q]->SetTimeLabelsVisible(shown_[q]->isChecked() && !below);
        below = below || shown_[q]->isChecked();
    }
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
    redrawTimer_->start(std::max(FollowInterval() - sinceLast, milliseconds(0)));
}

milliseconds TrendWindow::FollowInterval() const
{
    const auto column = viewport_.CurrentSpan() / charts_[0]->PlotColumns();
    return std::max(MinFollowInterval, duration_cast<milliseconds>(column));
}

void TrendWindow::SetState(const QString& state)
{
    state_ = state;
    UpdateStatus();
}

void TrendWindow::ScheduleRedraw()
{
    redrawTimer_->start(0);
}

void TrendWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ScheduleRedraw();
}

void TrendWindow::Redraw()
{
    redrawTimer_->stop();
    lastRedraw_ = steady_clock::now();
    statusTimer_->stop();
    UpdateStatus();
    if (store_.Size() == 0)
        return;
    viewport_.SetSession(store_.At(0).time, store_.At(store_.Size() - 1).time);
    UpdateScrollBar();
    // Nothing to draw for a window nobody sees; showing it draws again.
    if (!isVisible() || isMinimized())
        return;
    const std::size_t columns = static_cast<std::size_t>(charts_[0]->PlotColumns());
    const TrendCurveSet curves = MakeTrendCurves(store_, viewport_.From(), viewport_.To(), columns);
    for (std::size_t q = 0; q < QuantityCount; ++q) {
        if (charts_[q]->isVisible())
            charts_[q]->Show(curves[q], Ms(viewport_.From()), Ms(viewport_.To()));
    }
}

void TrendWindow::UpdateScrollBar()
{
    settingScroll_ = true;
    const auto range = duration_cast<seconds>(viewport_.LatestEnd() - viewport_.EarliestEnd()).count();
    scroll_->setRange(0, static_cast<int>(range / ScrollStepSeconds));
    scroll_->setPageStep(static_cast<int>(duration_cast<seconds>(viewport_.CurrentSpan()).count()));
    scroll_->setValue(static_cast<int>(duration_cast<seconds>(viewport_.To() - viewport_.EarliestEnd()).count()));
    settingScroll_ = false;
}

QString TrendWindow::StatusText() const
{
    return status_->text();
}

void TrendWindow::UpdateStatus()
{
    const auto last = store_.LastAnswered();
    const QString lastText =
        last ? QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(Ms(*last))).toString(QStringLiteral("HH:mm:ss"))
             : QStringLiteral("none");
    status_->setText(QStringLiteral("Reads answered: %1    failed: %2    last good read: %3    state: %4")
                         .arg(store_.Answered())
                         .arg(store_.Failed())
                         .arg(lastText, state_));
}
