#pragma once
// One quantity's curve in the trend: a title, a value axis on the left, a time axis below (its
// labels only on the lowest chart shown), grid lines and the curve, painted here directly in
// the palette's colours. The time ticks fall on round times of the local clock. The curve is
// drawn in polylines that lift at every gap, so that a failed read is never a line drawn
// through it. A new reading repaints only the newest piece of the curve; new axes repaint the
// chart. The charts share one time axis: the trend window gives them all the same room left
// of the plot, so that a time lies at the same x in each. The wheel zooms, a drag pans, the
// pointer's time is reported for the cursor line; all are passed on as requests, the trend
// window decides.
#include "readings/Quantities.h"
#include "core/trend/TrendCurves.h"
#include "core/trend/TrendScale.h"

#include <QPolygonF>
#include <QStaticText>
#include <QWidget>

#include <optional>
#include <vector>

struct ChartColours;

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
    // The x of a time, in the chart's coordinates.
    double XOf(double timeMs) const;
    // The time ticks shown.
    std::vector<double> TimeTickTimes() const;
    // How many columns the plot area has, for the curves' decimation.
    int PlotColumns() const;
    // The charts share one time axis: the lowest one shown labels it.
    void SetTimeLabelsVisible(bool visible);
    // The room this chart's labels need left of the plot.
    double LabelRoom() const;
    // The room every chart leaves left of the plot: the most any chart shown needs.
    void SetSharedLeftRoom(double room);
    // A cursor line at this time (none: no line).
    void SetCursor(std::optional<double> timeMs);

signals:
    // `factor` below 1 zooms in, keeping the time under the pointer in place.
    void zoomRequested(double anchorMs, double factor);
    // Move the stretch by `deltaMs` (negative: back in time).
    void panRequested(double deltaMs);
    // The pointer moved over the plot to this time; none: it left the chart.
    void pointerAt(std::optional<double> timeMs);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Label {
        QStaticText text;
        double at;   // the tick's value or time
    };

    // Whether the value axis took a new scale; `always`: even one the curve fits.
    bool FitValueAxis(bool always);
    // How many value labels the plot's height has room for.
    int ValueLabelRoom() const;
    // The plot area for the chart's size, the shared room and the labels.
    void LayOut();
    // Lays out, fits the value axis to a plot of a new height, places the curve, repaints.
    void Relayout();
    void MakeTimeLabels();
    // Half the widest time label: what the first and the last may stand out of the plot.
    double HalfTimeLabel() const;

    PlotMapping Mapping() const;
    // The pixels that the points [from, end) of `curve` cover (a null rectangle: none).
    QRectF PixelBounds(const Curve& curve, std::size_t from) const;
    // The cursor line's pixels.
    QRect CursorStrip(double timeMs) const;
    // The curve in plot coordinates.
    void Place();
    double TimeAt(double x) const;
    void PaintAxes(QPainter& painter, const QRect& dirty, const ChartColours& colours) const;

    QStaticText title_;
    bool timeLabelsVisible_ = true;
    double sharedLeftRoom_ = 0;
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
    std::optional<double> cursorMs_;
};
