#include "app/trend/TrendChart.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsItem>
#include <QMouseEvent>
#include <QPainter>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr double WheelStepDegrees = 15 * 8;   // one notch of a common wheel, in eighths of a degree
constexpr double ZoomPerNotch = 0.8;
constexpr double FlatCurveMargin = 1.0;       // a curve that never moves gets +-1 unit around it
constexpr int TimeTicks = 6;
constexpr int ChartMinimumHeight = 110;
} // namespace

// The curve in plot coordinates, one polyline per stretch without a gap, drawn with a hairline
// pen (a wide pen costs the raster engine ten times as much for the same picture).
class CurveItem : public QGraphicsItem {
public:
    explicit CurveItem(QGraphicsItem* parent) : QGraphicsItem(parent) {}

    void Set(std::vector<QPolygonF> lines, const QRectF& area)
    {
        prepareGeometryChange();
        lines_ = std::move(lines);
        area_ = area;
        update();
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
    : QChartView(parent), timeAxis_(new QDateTimeAxis), valueAxis_(new QValueAxis)
{
    auto* chart = new QChart;
    const auto& settings = GaugeStartSettings[static_cast<std::size_t>(quantity)];
    const QString units = QString::fromUtf8(TrendUnits(quantity));
    chart->setTitle(units.isEmpty() ? QString::fromUtf8(settings.caption)
                                    : QStringLiteral("%1 (%2)").arg(QString::fromUtf8(settings.caption), units));
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 2, 4, 2));
    timeAxis_->setFormat(QStringLiteral("HH:mm:ss"));
    timeAxis_->setTickCount(TimeTicks);
    chart->addAxis(timeAxis_, Qt::AlignBottom);
    chart->addAxis(valueAxis_, Qt::AlignLeft);
    setChart(chart);
    setAccessibleName(QString::fromUtf8(settings.caption));
    setMinimumHeight(ChartMinimumHeight);
    item_ = new CurveItem(nullptr);
    chart->scene()->addItem(item_);
    item_->setZValue(chart->zValue() + 1);
    connect(chart, &QChart::plotAreaChanged, this, [this] { Place(); });
}

void TrendChart::Show(const Curve& curve, double fromMs, double toMs)
{
    curve_ = curve;
    fromMs_ = fromMs;
    toMs_ = std::max(toMs, fromMs + 1);
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(fromMs_)),
                        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(toMs_)));
    FitValueAxis();
    Place();
}

int TrendChart::PlotColumns() const
{
    return std::max(1, static_cast<int>(chart()->plotArea().width()));
}

void TrendChart::FitValueAxis()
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
        return;
    if (high - low < 1e-9) {
        low -= FlatCurveMargin;
        high += FlatCurveMargin;
    }
    // Only a range the curve leaves, or fills less than half, is set again: every new range
    // lays the chart out anew.
    const double shownLow = valueAxis_->min();
    const double shownHigh = valueAxis_->max();
    if (low >= shownLow && high <= shownHigh && (high - low) * 2 > shownHigh - shownLow)
        return;
    valueAxis_->setRange(low, high);
    valueAxis_->applyNiceNumbers();
}

void TrendChart::Place()
{
    const QRectF area = chart()->plotArea();
    const double spanMs = toMs_ - fromMs_;
    const double low = valueAxis_->min();
    const double spanValue = std::max(valueAxis_->max() - low, 1e-12);
    std::vector<QPolygonF> lines;
    QPolygonF line;
    for (const CurvePoint& p : curve_) {
        if (IsGap(p)) {
            if (!line.isEmpty())
                lines.push_back(std::move(line));
            line = QPolygonF();
            continue;
        }
        line << QPointF(area.left() + (p.timeMs - fromMs_) / spanMs * area.width(),
                        area.bottom() - (p.value - low) / spanValue * area.height());
    }
    if (!line.isEmpty())
        lines.push_back(std::move(line));
    item_->Set(std::move(lines), area);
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
