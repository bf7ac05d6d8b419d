#pragma once
// One quantity's curve in the trend: a Qt Charts chart with a time axis and a value axis. The
// curve itself is drawn by a path of its own inside the plot area, in polylines that lift at
// every gap, because a Qt Charts line series joins its points across NaN values and would turn
// a failed read into a line drawn through it. The wheel zooms, a drag pans; both are passed on
// as requests, the trend window decides.
#include "app/GaugeId.h"
#include "app/trend/TrendCurves.h"
#include "app/trend/TrendScale.h"

#include <QChartView>

#include <optional>

// From a curve's point to the plot's pixels.
struct PlotMapping {
    double left;
    double pixelsPerMs;
    double fromMs;
    double bottom;
    double pixelsPerUnit;
    double low;

    QPointF operator()(const CurvePoint& p) const
    {
        return {left + (p.timeMs - fromMs) * pixelsPerMs, bottom - (p.value - low) * pixelsPerUnit};
    }
};

class QDateTimeAxis;
class QValueAxis;
class CurveItem;

class TrendChart : public QChartView {
    Q_OBJECT
public:
    TrendChart(GaugeId quantity, QWidget* parent = nullptr);

    // The curve over the stretch [fromMs, toMs] (ms since the epoch).
    void Show(const Curve& curve, double fromMs, double toMs);
    const Curve& Shown() const { return curve_; }
    // How many columns the plot area has, for the curves' decimation.
    int PlotColumns() const;
    // The charts share one time axis: the lowest one shown labels it.
    void SetTimeLabelsVisible(bool visible);


signals:
    // `factor` below 1 zooms in, keeping the time under the pointer in place.
    void zoomRequested(double anchorMs, double factor);
    // Move the stretch by `deltaMs` (negative: back in time).
    void panRequested(double deltaMs);


protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Whether the value axis took a new range; `always`: even one the curve fits.
    bool FitValueAxis(bool always);
    // How many value labels the plot's height has room for.
    int LabelRoom() const;

    PlotMapping Mapping() const;
    // The pixels that the points [from, end) of `curve` cover (a null rectangle: none).
    QRectF PixelBounds(const Curve& curve, std::size_t from) const;
    // Hands the curve to the plot; `changed` as CurveItem takes it.
    void Place(const std::optional<QRectF>& changed);
    double TimeAt(double x) const;

    QDateTimeAxis* timeAxis_;
    QValueAxis* valueAxis_;
    CurveItem* item_;
    Curve curve_;
    double fromMs_ = 0;
    double toMs_ = 1;
    int labelRoom_ = 0;   // the value labels the shown scale was made for
    std::optional<AxisScale> scale_;   // the round scale shown, as made for the curve
    std::optional<double> dragX_;
};
