#include "app/trend/TrendChart.h"

#include "app/trend/TrendScale.h"

#include <QChart>
#include <QFontMetricsF>
#include <QLineSeries>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsItem>
#include <QMouseEvent>
#include <QPainter>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr double WheelStepDegrees = 15 * 8;   // one notch of a common wheel, in eighths of a degree
constexpr double ZoomPerNotch = 0.8;
constexpr double FlatCurveMargin = 1.0;       // a curve that never moves gets +-1 unit around it
constexpr int TimeTicks = 6;
constexpr int MinValueLabels = 2;
constexpr int MaxValueTicks = 5;
// A value label truncates to "..." where a tick has less than its height to itself: room for
// a label and as much again between two.
constexpr double LabelHeightsPerTick = 2;
constexpr double TopTickSlack = 1e-6;
constexpr int ChartMinimumHeight = 110;
// The time labels' format for a stretch `spanMs` long: seconds where the ticks fall between
// minutes, the weekday where the stretch spans more than half a day.
QString TimeFormat(double spanMs)
{
    constexpr double HourMs = 3600 * 1000.0;
    constexpr double HalfDayMs = 12 * HourMs;
    if (spanMs < HourMs)
        return QStringLiteral("HH:mm:ss");
    return spanMs < HalfDayMs ? QStringLiteral("HH:mm") : QStringLiteral("ddd HH:mm");
}
} // namespace

// The curve in plot coordinates, one polyline per stretch without a gap, drawn with a hairline
// pen (a wide pen costs the raster engine ten times as much for the same picture).
class CurveItem : public QGraphicsItem {
public:
    explicit CurveItem(QGraphicsItem* parent) : QGraphicsItem(parent) {}

    // `changed`: the only part of the plot where the picture differs from the last one (the
    // newest piece of the curve, when the axes stayed); the whole plot when not given.
    void Set(std::vector<QPolygonF> lines, const QRectF& area, const std::optional<QRectF>& changed)
    {
        lines_ = std::move(lines);
        if (area != area_ || !changed) {
            prepareGeometryChange();
            area_ = area;
            update();
        } else if (!changed->isEmpty()) {
            update(*changed);
        }
    }
    QRectF boundingRect() const override { return area_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->setClipRect(area_);
        painter->setPen(QPen(QColor(0x20, 0x6a, 0xc8), 0));
        for (const QPolygonF& line : lines_) {
            if (line.size() == 1)
                painter->drawPoint(line.front());
            else
                painter->drawPolyline(line);
        }
    }

private:
    std::vector<QPolygonF> lines_;
    QRectF area_;
};

TrendChart::TrendChart(GaugeId quantity, QWidget* parent)
    // The chart is handed over at construction: one given later by setChart() would leave the
    // view's own default chart to nobody.
    : QChartView(new QChart, parent), timeAxis_(new QDateTimeAxis), valueAxis_(new QValueAxis)
{
    QChart* chart = this->chart();
    const auto& settings = GaugeStartSettings[static_cast<std::size_t>(quantity)];
    const QString units = QString::fromUtf8(TrendUnits(quantity));
    chart->setTitle(units.isEmpty() ? QString::fromUtf8(settings.caption)
                                    : QStringLiteral("%1 (%2)").arg(QString::fromUtf8(settings.caption), units));
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 2, 4, 2));
    // Square corners: six charts stacked look tidier so, and a rounded background is an
    // antialiased path to fill on every full redraw.
    chart->setBackgroundRoundness(0);
    timeAxis_->setTickCount(TimeTicks);
    chart->addAxis(timeAxis_, Qt::AlignBottom);
    valueAxis_->setTickType(QValueAxis::TicksDynamic);
    chart->addAxis(valueAxis_, Qt::AlignLeft);
    // Qt Charts lays out and draws an axis (labels, grid) only for a series that uses it: this
    // one stays empty, the curve is CurveItem's.
    auto* axesUser = new QLineSeries;
    chart->addSeries(axesUser);
    axesUser->attachAxis(timeAxis_);
    axesUser->attachAxis(valueAxis_);
    setAccessibleName(QString::fromUtf8(settings.caption));
    setMinimumHeight(ChartMinimumHeight);
    item_ = new CurveItem(nullptr);
    chart->scene()->addItem(item_);
    item_->setZValue(chart->zValue() + 1);
    connect(chart, &QChart::plotAreaChanged, this, [this] {
        // A plot grown or shrunk has room for more or fewer value labels.
        if (LabelRoom() != labelRoom_)
            FitValueAxis(true);
        Place(std::nullopt);
    });
}

void TrendChart::SetTimeLabelsVisible(bool visible)
{
    timeAxis_->setLabelsVisible(visible);
}

int TrendChart::LabelRoom() const
{
    const double labelHeight = QFontMetricsF(valueAxis_->labelsFont()).height();
    const int room = static_cast<int>(chart()->plotArea().height() / (LabelHeightsPerTick * labelHeight)) + 1;
    return std::clamp(room, MinValueLabels, MaxValueTicks);
}

void TrendChart::Show(const Curve& curve, double fromMs, double toMs)
{
    toMs = std::max(toMs, fromMs + 1);
    const bool sameStretch = fromMs == fromMs_ && toMs == toMs_;
    const std::size_t unchanged = FirstDifference(curve_, curve);
    const Curve previous = std::exchange(curve_, curve);
    fromMs_ = fromMs;
    toMs_ = toMs;
    if (const QString format = TimeFormat(toMs - fromMs); timeAxis_->format() != format)
        timeAxis_->setFormat(format);
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(fromMs_)),
                        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(toMs_)));
    if (FitValueAxis(false) || !sameStretch) {
        Place(std::nullopt);
        return;
    }
    // The same axes: only the points from the first that differs (and the line into it) move.
    const std::size_t from = unchanged > 0 ? unchanged - 1 : 0;
    const QRectF moved = PixelBounds(previous, from).united(PixelBounds(curve_, from));
    Place(moved.isNull() ? QRectF() : moved.adjusted(-1, -1, 1, 1));
}

int TrendChart::PlotColumns() const
{
    return std::max(1, static_cast<int>(chart()->plotArea().width()));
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
    const double shownLow = valueAxis_->min();
    const double shownHigh = valueAxis_->max();
    const AxisScale scale = NiceScale(low, high, MaxValueTicks);
    const bool inside = low >= shownLow && high <= shownHigh;
    const bool sameScale = scale_ && scale_->low == scale.low && scale_->high == scale.high;
    if (!always && (sameScale || (inside && (high - low) * 2 > shownHigh - shownLow)))
        return false;
    scale_ = scale;
    labelRoom_ = LabelRoom();
    const double interval = scale.step * StepsPerLabel(scale, labelRoom_);
    valueAxis_->setTickAnchor(scale.low);
    valueAxis_->setTickInterval(interval);
    valueAxis_->setLabelFormat(QStringLiteral("%.%1f").arg(LabelDecimals(interval)));
    // A hair above the top tick, which the sum of the steps may overshoot by a rounding error.
    valueAxis_->setRange(scale.low, scale.high + interval * TopTickSlack);
    return true;
}

PlotMapping TrendChart::Mapping() const
{
    const QRectF area = chart()->plotArea();
    const double low = valueAxis_->min();
    const double spanValue = std::max(valueAxis_->max() - low, 1e-12);
    return {area.left(), area.width() / (toMs_ - fromMs_), fromMs_, area.bottom(), area.height() / spanValue, low};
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

void TrendChart::Place(const std::optional<QRectF>& changed)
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
    item_->Set(std::move(lines), chart()->plotArea(), changed);
}

double TrendChart::TimeAt(double x) const
{
    const QRectF area = chart()->plotArea();
    return fromMs_ + (x - area.left()) / std::max(area.width(), 1.0) * (toMs_ - fromMs_);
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
    if (event->button() == Qt::LeftButton)
        dragX_ = event->position().x();
    QChartView::mousePressEvent(event);
}

void TrendChart::mouseMoveEvent(QMouseEvent* event)
{
    if (dragX_) {
        const double x = event->position().x();
        emit panRequested(TimeAt(*dragX_) - TimeAt(x));
        dragX_ = x;
    }
    QChartView::mouseMoveEvent(event);
}

void TrendChart::mouseReleaseEvent(QMouseEvent* event)
{
    dragX_.reset();
    QChartView::mouseReleaseEvent(event);
}
