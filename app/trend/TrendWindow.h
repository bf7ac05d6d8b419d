#pragma once
// The trend window ("Trend", not modal, beside the main window): the six readings over the
// session on charts with one time axis, the last ten minutes at first; the span list (which
// names the span shown after a zoom), the wheel and a drag zoom and pan over the whole session,
// the scroll bar pans; each quantity can be hidden. The pointer over the charts draws a cursor
// line through all of them and shows the time and each shown value there, which Ctrl+C copies.
// The context menu copies those values and exports the stretch shown as a picture (as seen) or
// as CSV (the recording's rows for the reads behind the view). Under the charts: reads
// answered and failed, the last good read, the state and the recording.
// It draws from the session's store, which the main window fills; GUI thread only.
#include "readings/Quantities.h"
#include "core/trend/TrendStore.h"
#include "core/trend/TrendViewport.h"

#include <QWidget>

#include <array>
#include <chrono>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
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
    // "measuring", "stopped", or "stopped: " and why.
    void SetState(const QString& state);
    // "recording to NAME, N rows", or empty while not recording.
    void SetRecording(const QString& recording);

    const TrendViewport& Viewport() const { return viewport_; }
    const TrendChart& Chart(Quantity quantity) const { return *charts_[static_cast<std::size_t>(quantity)]; }
    TrendChart& Chart(Quantity quantity) { return *charts_[static_cast<std::size_t>(quantity)]; }
    QString StatusText() const;
    // The time and the values at the cursor line, as Ctrl+C copies them; empty before the
    // pointer has been over the charts.
    QString ReadoutText() const;
    // Draws now; the benchmark times it.
    void Redraw();
    // New readings redraw the charts at most this often: once a second, or once the newest has
    // moved by a column of the plot where a column is longer.
    std::chrono::milliseconds FollowInterval() const;

    // The stretch shown, as seen, to a picture file (PNG); false and `error` when not written.
    bool ExportPicture(const QString& path, QString& error) const;
    // The reads behind the stretch shown, in the recording's CSV form.
    bool ExportCsv(const QString& path, QString& error) const;
    void CopyReadout() const;

protected:
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildControls();
    void BuildMenu();
    // The charts share one time axis: the lowest shown labels it, the others keep the room.
    void LabelLowestChart();
    // Every chart shown leaves the room left of its plot that the widest labels need.
    void AlignPlots();
    // At the next turn of the event loop: the user moved the stretch.
    void ScheduleRedraw();
    void UpdateScrollBar();
    void UpdateStatus();
    // The span list names the span shown: a choice, or the span a zoom left.
    void ShowSpan();
    void PointerAt(std::optional<double> timeMs);
    // Asks for a file and exports to it; a box says why when that failed.
    void Export(const QString& title, const QString& suffix, const QString& filter,
                bool (TrendWindow::*write)(const QString&, QString&) const);
    // The first chart shown, if any.
    const TrendChart* FirstShown() const;

    const TrendStore& store_;
    TrendViewport viewport_;
    std::array<TrendChart*, QuantityCount> charts_{};
    std::array<QCheckBox*, QuantityCount> shown_{};
    QWidget* chartArea_ = nullptr;
    QComboBox* span_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    QLineEdit* readout_ = nullptr;
    QLineEdit* status_ = nullptr;
    QMenu* menu_ = nullptr;
    QString state_;
    QString recording_;
    QTimer* redrawTimer_ = nullptr;
    QTimer* statusTimer_ = nullptr;
    std::chrono::steady_clock::time_point lastRedraw_{};
    bool settingScroll_ = false;
    bool settingSpan_ = false;
};
