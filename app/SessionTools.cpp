/*
 * Owns the session's trend store, frame log and recording control, plus the context menu whose
 * actions open the trend and bus-monitor windows, toggle recording and show the About box.
 * Readings and frames arrive through TakeReading and TakeFrame. Each is stored first, then
 * announced to whichever windows exist. Those windows are made on first show, and SetState and
 * ShowRecording keep them in step with state_ and the recording line. MeasuringStarted and
 * MeasuringEnded bracket a run, and the end adds a break to the store.
 */
#include "app/SessionTools.h"

#include "app/AboutBox.h"
#include "app/monitor/BusMonitorWindow.h"
#include "app/recording/RecordingControl.h"
#include "app/trend/TrendWindow.h"
#include "core/Messages.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>

namespace {
constexpr const char* RecordText = "Record to CSV…";

// The trend's state word for how measuring ended; a failure named as its box names it.
QString EndedState(MeasuringEnd end)
{
    // Example: GaveUp gives "stopped: " followed by the read-failure message.
    switch (end) {
    case MeasuringEnd::Stopped: return QStringLiteral("stopped");
    case MeasuringEnd::OpenFailed: return QStringLiteral("stopped: %1").arg(QString::fromUtf8(msg::OpenFailed));
    case MeasuringEnd::GaveUp: return QStringLiteral("stopped: %1").arg(QString::fromUtf8(msg::ReadFailed));
    }
    // Reached only for a value outside the listed cases.
    return QStringLiteral("stopped");
}

// A window beside the main one: shown, raised and given the focus.
void Present(QWidget& window)
{
    window.show();
    window.raise();
    window.activateWindow();
}
} // namespace

SessionTools::SessionTools(QWidget& window)
    : QObject(&window), window_(window), menu_(new QMenu(&window)),
      recording_(new RecordingControl(window)), state_(QStringLiteral("stopped"))
{
    AddAction("Trend…", QKeySequence(Qt::CTRL | Qt::Key_T), &SessionTools::ShowTrend);
    recordAction_ = AddAction(RecordText, QKeySequence(Qt::CTRL | Qt::Key_R), &SessionTools::ToggleRecording);
    AddAction("Bus Monitor…", QKeySequence(Qt::CTRL | Qt::Key_B), &SessionTools::ShowBusMonitor);
    AddAction("About vevozi…", QKeySequence(Qt::Key_F1), &SessionTools::ShowAbout);
    recordAction_->setCheckable(true);
    // Fires on every start and stop; while recording, the action's text names the file, for
    // example "Recording to log.csv".
    connect(recording_, &RecordingControl::recordingChanged, this, [this](bool recording) {
        recordAction_->setChecked(recording);
        recordAction_->setText(recording ? QStringLiteral("Recording to %1").arg(QFileInfo(recording_->Path()).fileName())
                                         : QString::fromUtf8(RecordText));
        ShowRecording();
    });
}

QAction* SessionTools::AddAction(const char* text, const QKeySequence& shortcut, void (SessionTools::*slot)())
{
    auto* action = new QAction(QString::fromUtf8(text), &window_);
    action->setShortcut(shortcut);
    // The keys work in the trend and monitor windows too; a modal box still blocks them.
    action->setShortcutContext(Qt::ApplicationShortcut);
    connect(action, &QAction::triggered, this, slot);
    menu_->addAction(action);
    return action;
}

QList<QAction*> SessionTools::Actions() const
{
    return menu_->actions();
}

void SessionTools::PopUpMenu(const QPoint& globalPosition)
{
    menu_->popup(globalPosition);
}

void SessionTools::TakeReading(const Reading& reading)
{
    store_.Add(reading);
    recording_->TakeReading(reading);
    // This reading may have added a row to the recording, so the trend's status line is refreshed
    // with it.
    if (trend_) {
        ShowRecording();
        trend_->StoreChanged();
    }
}

void SessionTools::TakeFrame(const TracedFrame& frame)
{
    frames_.Add(frame);
    if (monitor_)
        monitor_->LogChanged();
}

void SessionTools::MeasuringStarted()
{
    measuring_ = true;
    SetState(QStringLiteral("measuring"));
}

void SessionTools::MeasuringEnded(MeasuringEnd end)
{
    // This guard makes a second end report do nothing, so no second break is added.
    if (!measuring_)
        return;
    measuring_ = false;
    // The break marks, at the wall-clock time of the end, where this run's readings stop.
    store_.AddBreak(std::chrono::system_clock::now());
    SetState(EndedState(end));
    if (trend_)
        trend_->StoreChanged();
}

void SessionTools::ShowRecording()
{
    if (!trend_)
        return;
    trend_->SetRecording(recording_->Recording() ? QStringLiteral("recording to %1, %2 rows")
                                                      .arg(QFileInfo(recording_->Path()).fileName())
                                                      .arg(recording_->Rows())
                                                : QString());
}

void SessionTools::SetState(const QString& state)
{
    state_ = state;
    if (trend_)
        trend_->SetState(state_);
}

void SessionTools::ShowTrend()
{
    if (!trend_) {
        trend_ = new TrendWindow(store_, &window_);
        // A new trend window is given the current state and recording line, because earlier
        // changes skipped it while it did not exist.
        trend_->SetState(state_);
        ShowRecording();
    }
    Present(*trend_);
}

void SessionTools::ToggleRecording()
{
    // A failed Start leaves recording off, so the check that the trigger set is undone; otherwise
    // recordingChanged sets the check and text.
    if (recording_->Recording())
        recording_->Stop();
    else if (!recording_->Start())
        recordAction_->setChecked(false);   // a checkable action checks itself when triggered
}

void SessionTools::ShowBusMonitor()
{
    if (!monitor_) {
        monitor_ = new BusMonitorWindow(frames_, &window_);
    }
    Present(*monitor_);
}

void SessionTools::ShowAbout()
{
    ShowAboutBox(window_, moduleAddress_);
}
