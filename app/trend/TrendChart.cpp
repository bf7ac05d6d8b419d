#include "app/trend/TrendChart.h"

#include "app/trend/ChartColours.h"
#include "core/trend/TrendScale.h"

#include <QDateTime>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr double WheelStepDegrees = 15 * 8;   // one notch of a common wheel, in eighths of a degree
constexpr double ZoomPerNotch = 0.8;
constexpr double FlatCurveMargin = 1.0;       // a curve that never moves gets +-1 unit around it
constexpr int MinTimeTicks = 2;
constexpr int MaxTimeTicks = 12;
// A time label wants its width to itself and most as much again to the next one.
constexpr double TimeLabelWidthsPerTick = 1.8;
constexpr int MinValueLabels = 2;
constexpr int MaxValueTicks = 5;
// A value label wants its height to itself and as much again to the next one.
constexpr double LabelHeightsPerTick = 2;
constexpr double TopTickSlack = 1e-6;
constexpr int ChartMinimumHeight = 110;
constexpr int Margin = 4;      // around the chart's contents
constexpr int LabelGap = 4;    // between a label and what it labels
constexpr int CursorHalfWidth = 1;   // the strip a cursor line repaints on each side of it
constexpr double MinuteMs = 60 * 1000.0;
constexpr double HalfDayMs = 12 * 60 * MinuteMs;
// The widest time labels each format makes.
const QString WidestTimeLabels[] = {QStringLiteral("00:00:00"), QStringLiteral("Wed 00:00")};

// The time labels' format: seconds where the ticks fall between minutes, the weekday where the
// stretch spans more than half a day.
QString TimeFormat(double stepMs, double spanMs)
{
    if (stepMs < MinuteMs)
        return QStringLiteral("HH:mm:ss");
    return spanMs < HalfDayMs ? QStringLiteral("HH:mm") : QStringLiteral("ddd HH:mm");
}

QFont TitleFont(const QFont& font)
{
    QFont title = font;
    title.setBold(true);
    return title;
}

QStaticText PreparedText(const QString& text, const QFont& font)
{
    QStaticText prepared(text);
    prepared.setTextFormat(Qt::PlainText);
    prepared.prepare(QTransform(), font);
    return prepared;
}

double UtcOffsetMs(double atMs)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(atMs)).offsetFromUtc() * 1000.0;
}
} // namespace

TrendChart::TrendChart(Quantity quantity, QWidget* parent) : QWidget(parent)
{
    const QuantityRow& settings = RowOf(quantity);
    const QString units = QString::fromUtf8(settings.unit);
    title_ = PreparedText(units.isEmpty() ? QString::fromUtf8(settings.caption)
                                          : QStringLiteral("%1 (%2)").arg(QString::fromUtf8(settings.caption), units),
                          TitleFont(font()));
    setAccessibleName(QString::fromUtf8(settings.caption));
    setMinimumHeight(ChartMinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMouseTracking(true);
    // Every pixel is painted here: nothing below needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    LayOut();
}

void TrendChart::SetTimeLabelsVisible(bool visible)
{
    if (visible == timeLabelsVisible_)
        return;
    timeLabelsVisible_ = visible;
    Relayout();
}

void TrendChart::SetSharedLeftRoom(double room)
{
    if (room == sharedLeftRoom_)
        return;
    sharedLeftRoom_ = room;
    Relayout();
}

void TrendChart::Relayout()
{
    LayOut();
    if (ValueLabelRoom() != labelRoom_ && FitValueAxis(true))
        LayOut();
    MakeTimeLabels();
    Place();
    update();
}

int TrendChart::ValueLabelRoom() const
{
    const double labelHeight = QFontMetricsF(font()).height();
    const int room = static_cast<int>(plot_.height() / (LabelHeightsPerTick * labelHeight)) + 1;
    return std::clamp(room, MinValueLabels, MaxValueTicks);
}

void TrendChart::Show(const Curve& curve, double fromMs, double toMs)
{
    toMs = std::max(toMs, fromMs + 1);
    const bool sameStretch = fromMs == fromMs_ && toMs == toMs_ && !timeLabels_.empty();
    const std::size_t unchanged = FirstDifference(curve_, curve);
    const Curve previous = std::exchange(curve_, curve);
    fromMs_ = fromMs;
    toMs_ = toMs;
    if (!sameStretch)
        MakeTimeLabels();
    if (FitValueAxis(false) || !sameStretch) {
        LayOut();
        Place();
        update();
        return;
    }
    // The same axes: only the points from the first that differs (and the line into it) move.
    const std::size_t from = unchanged > 0 ? unchanged - 1 : 0;
    const QRectF moved = PixelBounds(previous, from).united(PixelBounds(curve_, from));
    Place();
    if (!moved.isNull())
        update(moved.adjusted(-1, -1, 1, 1).toAlignedRect());
}

int TrendChart::PlotColumns() const
{
    return std::max(1, static_cast<int>(plot_.width()));
}

double TrendChart::HalfTimeLabel() const
{
    const QFontMetricsF metrics(font());
    double widest = 0;
    for (const QString& text : WidestTimeLabels)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest / 2;
}

void TrendChart::MakeTimeLabels()
{
    const int room = static_cast<int>(plot_.width() / (TimeLabelWidthsPerTick * 2 * HalfTimeLabel())) + 1;
    double stepMs = 0;
    const std::vector<double> ticks =
        TimeTicks(fromMs_, toMs_, std::clamp(room, MinTimeTicks, MaxTimeTicks), UtcOffsetMs(fromMs_), stepMs);
    const QString format = TimeFormat(stepMs, toMs_ - fromMs_);
    timeLabels_.clear();
    for (const double at : ticks) {
        const QString text = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(at))).toString(format);
        timeLabels_.push_back({PreparedText(text, font()), at});
    }
}

std::vector<double> TrendChart::TimeTickTimes() const
{
    std::vector<double> times;
    for (const Label& label : timeLabels_)
        times.push_back(label.at);
    return times;
}

double TrendChart::LabelRoom() const
{
    double valueWidth = 0;
    for (const Label& label : valueLabels_)
        valueWidth = std::max(valueWidth, label.text.size().width());
    // The first time label may stand half outside the plot, on its left end.
    return std::max(valueWidth + LabelGap, HalfTimeLabel());
}

void TrendChart::LayOut()
{
    const double lineHeight = QFontMetricsF(font()).height();
    const double left = Margin + std::max(LabelRoom(), sharedLeftRoom_);
    const double right = std::max(width() - Margin - HalfTimeLabel(), left + 1);
    const double top = Margin + QFontMetricsF(TitleFont(font())).height() + LabelGap;
    const double bottom = std::max(height() - Margin - (timeLabelsVisible_ ? lineHeight + LabelGap : 0), top + 1);
    plot_ = QRectF(QPointF(left, top), QPointF(right, bottom));
}

bool TrendChart::FitValueAxis(bool always)
{
    double low = 0;
    double high = 0;
    bool any = false;
    for (const CurvePoint& p : curve_) {
        if (IsGap(p))
            continue;
        low = any ? std::min(low, p.value) : p.value;
        high = any ? std::max(high, p.value) : p.value;
        any = true;
    }
    if (!any)
        return false;
    if (high - low < 1e-9) {
        low -= FlatCurveMargin;
        high += FlatCurveMargin;
    }
    // Only a range the curve leaves, or fills less than half, is set again, and never when the
    // curve's round scale is the one shown (a value on its lowest tick may lie a rounding error
    // below it): every new range lays the chart out and paints it whole.
    const AxisScale scale = NiceScale(low, high, MaxValueTicks);
    const bool inside = scale_ && low >= low_ && high <= high_;
    const bool sameScale = scale_ && scale_->low == scale.low && scale_->high == scale.high;
    if (!always && (sameScale || (inside && (high - low) * 2 > high_ - low_)))
        return false;
    scale_ = scale;
    labelRoom_ = ValueLabelRoom();
    const double interval = scale.step * StepsPerLabel(scale, labelRoom_);
    low_ = scale.low;
    // A hair above the top tick, which the sum of the steps may overshoot by a rounding error.
    high_ = scale.high + interval * TopTickSlack;
    const int decimals = LabelDecimals(interval);
    valueLabels_.clear();
    for (int k = 0; scale.low + k * interval <= high_; ++k) {
        const double at = scale.low + k * interval;
        // A tick a rounding error off zero is labelled 0, never -0.0.
        const double shown = std::abs(at) < interval * TopTickSlack ? 0.0 : at;
        valueLabels_.push_back({PreparedText(QString::number(shown, 'f', decimals), font()), at});
    }
    return true;
}

void TrendChart::paintEvent(QPaintEvent* event)
{
    const ChartColours colours = ChartColoursFrom(palette());
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.fillRect(dirty, colours.background);
    PaintAxes(painter, dirty, colours);
    // A pixel around the plot too: a curve on the axis' end (a value on the lowest or the
    // highest tick) is drawn on the plot's edge.
    painter.setClipRect(plot_.adjusted(-1, -1, 1, 1));
    // A hairline pen: a wide one costs the raster engine ten times as much for the same picture.
    painter.setPen(QPen(colours.curve, 0));
    for (const QPolygonF& line : lines_) {
        if (line.size() == 1)
            painter.drawPoint(line.front());
        else
            painter.drawPolyline(line);
    }
    if (cursorMs_) {
        const double x = XOf(*cursorMs_);
        painter.setPen(QPen(colours.cursor, 0));
        painter.drawLine(QPointF(x, plot_.top()), QPointF(x, plot_.bottom()));
    }
}

void TrendChart::PaintAxes(QPainter& painter, const QRect& dirty, const ChartColours& colours) const
{
    const PlotMapping map = Mapping();
    const auto y = [&](double value) { return map({fromMs_, value}).y(); };
    painter.setPen(QPen(colours.grid, 0));
    for (const Label& label : valueLabels_)
        painter.drawLine(QPointF(plot_.left(), y(label.at)), QPointF(plot_.right(), y(label.at)));
    for (const Label& label : timeLabels_)
        painter.drawLine(QPointF(XOf(label.at), plot_.top()), QPointF(XOf(label.at), plot_.bottom()));
    painter.setPen(QPen(colours.axis, 0));
    painter.drawLine(plot_.bottomLeft(), plot_.bottomRight());
    painter.drawLine(plot_.topLeft(), plot_.bottomLeft());
    // A new reading's piece lies inside the plot: no text to draw again.
    if (plot_.contains(QRectF(dirty)))
        return;
    painter.setPen(colours.text);
    painter.setFont(font());
    for (const Label& label : valueLabels_) {
        const QSizeF size = label.text.size();
        painter.drawStaticText(QPointF(plot_.left() - LabelGap - size.width(), y(label.at) - size.height() / 2),
                               label.text);
    }
    if (timeLabelsVisible_) {
        for (const Label& label : timeLabels_)
            painter.drawStaticText(
                QPointF(XOf(label.at) - label.text.size().width() / 2, plot_.bottom() + LabelGap), label.text);
    }
    painter.setFont(TitleFont(font()));
    painter.drawStaticText(QPointF((width() - title_.size().width()) / 2, Margin), title_);
}

void TrendChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A plot grown or shrunk has room for more or fewer labels.
    Relayout();
}

void TrendChart::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

PlotMapping TrendChart::Mapping() const
{
    const double spanValue = std::max(high_ - low_, 1e-12);
    return {plot_.left(), plot_.width() / (toMs_ - fromMs_), fromMs_, plot_.bottom(), plot_.height() / spanValue, low_};
}

double TrendChart::XOf(double timeMs) const
{
    return Mapping()({timeMs, low_}).x();
}

QRectF TrendChart::PixelBounds(const Curve& curve, std::size_t from) const
{
    const PlotMapping map = Mapping();
    QRectF bounds;
    for (std::size_t i = from; i < curve.size(); ++i) {
        if (!IsGap(curve[i]))
            bounds = bounds.united(QRectF(map(curve[i]), QSizeF(1, 1)));
    }
    return bounds;
}

void TrendChart::Place()
{
    const PlotMapping map = Mapping();
    std::vector<QPolygonF> lines;
    QPolygonF line;
    for (const CurvePoint& p : curve_) {
        if (IsGap(p)) {
            if (!line.isEmpty())
                lines.push_back(std::move(line));
            line = QPolygonF();
            continue;
        }
        line << map(p);
    }
    if (!line.isEmpty())
        lines.push_back(std::move(line));
    lines_ = std::move(lines);
}

double TrendChart::TimeAt(double x) const
{
    return fromMs_ + (x - plot_.left()) / std::max(plot_.width(), 1.0) * (toMs_ - fromMs_);
}

QRect TrendChart::CursorStrip(double timeMs) const
{
    const int x = static_cast<int>(std::floor(XOf(timeMs)));
    return QRect(x - CursorHalfWidth, static_cast<int>(plot_.top()) - 1, 2 * CursorHalfWidth + 2,
                 static_cast<int>(plot_.height()) + 3);
}

void TrendChart::SetCursor(std::optional<double> timeMs)
{
    if (timeMs == cursorMs_)
        return;
    // Only the strips of the old and the new line are painted again.
    if (cursorMs_)
        update(CursorStrip(*cursorMs_));
    cursorMs_ = timeMs;
    if (cursorMs_)
        update(CursorStrip(*cursorMs_));
}

void TrendChart::wheelEvent(QWheelEvent* event)
{
    const double notches = event->angleDelta().y() / WheelStepDegrees;
    if (notches != 0)
        emit zoomRequested(TimeAt(event->position().x()), std::pow(ZoomPerNotch, notches));
    event->accept();
}

void TrendChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragX_ = event->position().x();
    event->accept();
}

void TrendChart::mouseMoveEvent(QMouseEvent* event)
{
    const double x = event->position().x();
    if (dragX_) {
        emit panRequested(TimeAt(*dragX_) - TimeAt(x));
        dragX_ = x;
    }
    const bool overPlot = x >= plot_.left() && x <= plot_.right();
    emit pointerAt(overPlot ? std::optional<double>(TimeAt(x)) : std::nullopt);
    event->accept();
}

void TrendChart::mouseReleaseEvent(QMouseEvent* event)
{
    dragX_.reset();
    event->accept();
}

void TrendChart::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit pointerAt(std::nullopt);
}
