#pragma once
// The trend window ("Trend", not modal, beside the main window): the six readings over the
// session on charts with a time axis, the last ten minutes at first; the span list, the wheel
// and a drag zoom and pan over the whole session, the scroll bar pans; each quantity can be
// hidden. Under the charts: reads answered and failed, the last good read, and the state.
// It draws from the session's store, which the main window fills; GUI thread only.
#include "readings/Quantities.h"
#include "core/trend/TrendStore.h"
#include "core/trend/TrendViewport.h"

#include <QWidget>

#include <array>
#include <chrono>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QScrollBar;
class QTimer;
class TrendChart;

class TrendWindow : public QWidget {
    Q_OBJECT
public:
    TrendWindow(const TrendStore& store, QWidget* parent = nullptr);

    // The store has changed: the status at once, the charts at the pace the stretch shown needs
    // (once however many readings came meanwhile).
    void StoreChanged();
    // "measuring", "stopped" or "failed".
    void SetState(const QString& state);

    const TrendViewport& Viewport() const { return viewport_; }
    const TrendChart& Chart(Quantity quantity) const { return *charts_[static_cast<std::size_t>(quantity)]; }
    TrendChart& Chart(Quantity quantity) { return *charts_[static_cast<std::size_t>(quantity)]; }
    QString StatusText() const;
    // Draws now; the benchmark times it.
    void Redraw();
    // New readings redraw the charts at most this often: once a second, or once the newest has
    // moved by a column of the plot where a column is longer.
    std::chrono::milliseconds FollowInterval() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    // The charts share one time axis: the lowest shown labels it, the others keep the room.
    void LabelLowestChart();
    // At the next turn of the event loop: the user moved the stretch.
    void ScheduleRedraw();
    void UpdateScrollBar();
    void UpdateStatus();

    const TrendStore& store_;
    TrendViewport viewport_;
    std::array<TrendChart*, QuantityCount> charts_{};
    std::array<QCheckBox*, QuantityCount> shown_{};
    QComboBox* span_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    QLineEdit* status_ = nullptr;
    QString state_;
    QTimer* redrawTimer_ = nullptr;
    QTimer* statusTimer_ = nullptr;
    std::chrono::steady_clock::time_point lastRedraw_{};
    bool settingScroll_ = false;
};
