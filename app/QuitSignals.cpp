/*
 * Watches the platform's quit-request event or descriptor with a Qt notifier. On the GUI thread it
 * drains the pending requests and emits requested. The program was already marked as ending
 * through MarkProgramEnding when the request arrived.
 */
#include "app/QuitSignals.h"

#include "app/ProgramEnding.h"

#ifdef _WIN32
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif

namespace {
// The mark exists before a request can reach it: ProgramEndingFd() opens it.
QuitRequests::OnRequest MarkReady()
{
    (void)ProgramEndingFd();
    return &MarkProgramEnding;
}
} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent), requests_(MarkReady())
{
    // With an invalid requests object no notifier is made, and requested never fires.
    if (!requests_.Valid())
        return;
#ifdef _WIN32
    auto notifier = std::make_unique<QWinEventNotifier>(requests_.Event());
    connect(notifier.get(), &QWinEventNotifier::activated, this, &QuitSignals::Drain);
#else
    auto notifier = std::make_unique<QSocketNotifier>(requests_.Fd(), QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &QuitSignals::Drain);
#endif
    notifier_ = std::move(notifier);
}

QuitSignals::~QuitSignals() = default;

void QuitSignals::Drain()
{
    requests_.Drain();
    emit requested();
}
