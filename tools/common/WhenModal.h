#pragma once
// Answering a modal dialog as a user would, for the programs that drive the window themselves
// (tests, benchmarks, the screenshot tool): exec() blocks the caller, so the answer has to be
// queued before the dialog is opened.
#include <QApplication>
#include <QTimer>

#include <functional>

// How often the queued answer looks for its dialog.
constexpr int ModalPollMs = 10;

// Once a modal dialog of type T is up, plays `steps` on it, once.
template <class T>
void WhenModal(std::function<void(T&)> steps)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, steps = std::move(steps)] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            steps(*dialog);
        }
    });
    poll->start(ModalPollMs);
}
