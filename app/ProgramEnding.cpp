#include "app/ProgramEnding.h"

#include "platform/WakeEvent.h"
#include "platform/WholeWrite.h"

#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <unistd.h>

namespace {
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
    (void)WriteWhole(STDERR_FILENO, text, ProgramEndingFd());
}

void SendQtMessagesToStderr()
{
    (void)ProgramEndingFd();
    qInstallMessageHandler(OnQtMessage);
}
