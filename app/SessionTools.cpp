#include "app/SessionTools.h"

#include "app/AboutBox.h"
#include "app/monitor/BusMonitorWindow.h"
#include "app/recording/RecordingControl.h"
#include "app/trend/TrendWindow.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace {
constexpr const char* RecordText = "Record to CSV…";
constexpr const char* StopRecordingText = "Stop Recording";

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
    connect(recording_, &RecordingControl::recordingChanged, this, [this](bool recording) {
        recordAction_->setText(QString::fromUtf8(recording ? StopRecordingText : RecordText));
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
    if (trend_)
        trend_->StoreChanged();
}

void SessionTools::TakeFrame(const TracedFrame& frame)
{
    frames_.Add(frame);
    if (monitor_)
        monitor_->LogChanged();
}

void SessionTools::MeasuringStarted()
{
    SetState(QStringLiteral("measuring"));
}

void SessionTools::MeasuringEnded(bool failed)
{
    store_.AddBreak(std::chrono::system_clock::now());
    SetState(failed ? QStringLiteral("failed") : QStringLiteral("stopped"));
    if (trend_)
        trend_->StoreChanged();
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
        trend_->SetState(state_);
    }
    Present(*trend_);
}

void SessionTools::ToggleRecording()
{
    if (recording_->Recording())
        recording_->Stop();
    else
        recording_->Start();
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
