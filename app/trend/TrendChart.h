#pragma once
// One quantity's curve in the trend: a title, a value axis on the left, a time axis below (its
// labels only on the lowest chart shown), grid lines and the curve, painted here directly. The
// curve is drawn in polylines that lift at every gap, so that a failed read is never a line
// drawn through it. A new reading repaints only the newest piece of the curve; new axes repaint
// the chart. The wheel zooms, a drag pans; both are passed on as requests, the trend window
// decides.
#include "readings/Quantities.h"
#include "core/trend/TrendCurves.h"
#include "core/trend/TrendScale.h"

#include <QPolygonF>
#include <QStaticText>
#include <QWidget>

#include <optional>
#include <vector>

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

class TrendChart : public QWidget {
    Q_OBJECT
public:
    TrendChart(Quantity quantity, QWidget* parent = nullptr);

    // The curve over the stretch [fromMs, toMs] (ms since the epoch).
    void Show(const Curve& curve, double fromMs, double toMs);
    const Curve& Shown() const { return curve_; }
    // Where the curve is drawn, in the chart's coordinates.
    QRectF PlotArea() const { return plot_; }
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
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Label {
        QStaticText text;
        double at;   // the tick's value or time
    };

    // Whether the value axis took a new scale; `always`: even one the curve fits.
    bool FitValueAxis(bool always);
    // How many value labels the plot's height has room for.
    int LabelRoom() const;
    // The plot area and the labels for the chart's size and the axes; repaints the chart.
    void LayOut();
    void MakeTimeLabels();

    PlotMapping Mapping() const;
    // The pixels that the points [from, end) of `curve` cover (a null rectangle: none).
    QRectF PixelBounds(const Curve& curve, std::size_t from) const;
    // The curve in plot coordinates.
    void Place();
    double TimeAt(double x) const;
    void PaintAxes(QPainter& painter, const QRect& dirty) const;

    QStaticText title_;
    bool timeLabelsVisible_ = true;
    QRectF plot_;
    Curve curve_;
    std::vector<QPolygonF> lines_;
    double fromMs_ = 0;
    double toMs_ = 1;
    double low_ = 0;    // the value axis' ends
    double high_ = 1;
    int labelRoom_ = 0;   // the value labels the shown scale was made for
    std::optional<AxisScale> scale_;   // the round scale shown, as made for the curve
    std::vector<Label> valueLabels_;
    std::vector<Label> timeLabels_;
    std::optional<double> dragX_;
};
