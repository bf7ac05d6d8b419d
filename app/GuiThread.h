#pragma once
// Runs a call on the thread that owns `context` (the GUI thread for a widget) and waits for
// it: directly when already there, otherwise queued behind everything the caller handed over
// before, so the window sees a worker's calls in the order they were made.
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

template <typename Call>
void RunOnGuiThreadAndWait(QObject* context, Call&& call)
{
    if (QThread::currentThread() == context->thread())
        call();
    else
        QMetaObject::invokeMethod(context, std::forward<Call>(call), Qt::BlockingQueuedConnection);
}
