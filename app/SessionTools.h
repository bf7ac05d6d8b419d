#pragma once
// What sits beside the main window without changing it, reached from its context menu (right
// click anywhere, or the Menu key) and by shortcuts: "Trend..." (Ctrl+T), "Record to CSV..."
// (Ctrl+R; checked and "Recording to NAME" while recording, which it then stops), "Bus
// Monitor..." (Ctrl+B), "About vevozi..." (F1). Holds the session's readings for the trend and its frames for the monitor, and
// hands each reading to the recording. Everything here runs on the GUI thread: the main
// window brings the worker's readings and frames over in the order they were made.
#include "core/IMainView.h"
#include "core/monitor/FrameLog.h"
#include "core/trend/TrendStore.h"

#include <QObject>

#include <cstdint>
#include <optional>

class BusMonitorWindow;
class QAction;
class QMenu;
class QWidget;
class RecordingControl;
class TrendWindow;

class SessionTools : public QObject {
    Q_OBJECT
public:
    explicit SessionTools(QWidget& window);

    QList<QAction*> Actions() const;
    void PopUpMenu(const QPoint& globalPosition);

    void TakeReading(const Reading& reading);
    void TakeFrame(const TracedFrame& frame);
    void MeasuringStarted();
    // Once for each start; a second call for the same end (the worker's own ending after the
    // loop told it) changes nothing.
    void MeasuringEnded(MeasuringEnd end);

    void ShowTrend();
    void ToggleRecording();
    void ShowBusMonitor();
    void ShowAbout();
    // The About box names the module the window talks to on a bus.
    void SetModuleAddress(uint8_t address) { moduleAddress_ = address; }

    const TrendStore& Store() const { return store_; }
    TrendWindow* Trend() const { return trend_; }
    BusMonitorWindow* Monitor() const { return monitor_; }
    const RecordingControl& Recording() const { return *recording_; }

private:
    QAction* AddAction(const char* text, const QKeySequence& shortcut, void (SessionTools::*slot)());
    void SetState(const QString& state);
    // "recording to NAME, N rows", or nothing, to the trend's status line.
    void ShowRecording();

    QWidget& window_;
    QMenu* menu_;
    QAction* recordAction_ = nullptr;
    RecordingControl* recording_;
    TrendStore store_;
    FrameLog frames_;
    QString state_;
    std::optional<uint8_t> moduleAddress_;
    bool measuring_ = false;
    TrendWindow* trend_ = nullptr;     // made on first use, a child of the window
    BusMonitorWindow* monitor_ = nullptr;
};
