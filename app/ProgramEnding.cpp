#include "app/ProgramEnding.h"

#include "platform/WakeEvent.h"
#include "platform/WholeWrite.h"

#include <QString>
#include <QtGlobal>

#include <cstdlib>

namespace {
constexpr int StderrFd = 2;   // the C runtime's descriptor 2, on every system

// Never destroyed: Qt may still speak while the program's statics go.
WakeEvent& Mark()
{
    static WakeEvent& mark = *[] {
        auto* event = new WakeEvent;
        (void)event->Open();   // without it, a blocked stderr is waited for as long as it takes
        return event;
    }();
    return mark;
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    WriteToStderr(qFormatLogMessage(type, context, message).toLocal8Bit().toStdString() + '\n');
    if (type == QtFatalMsg)
        std::abort();
}
} // namespace

int ProgramEndingFd()
{
    return Mark().Fd();
}

void MarkProgramEnding()
{
    Mark().Notify();
}

void WriteToStderr(const std::string& text)
{
    (void)WriteWhole(StderrFd, text, ProgramEndingFd());
}

void SendQtMessagesToStderr()
{
    (void)ProgramEndingFd();
    qInstallMessageHandler(OnQtMessage);
}
