#include "app/QuitSignals.h"

#include "app/ProgramEnding.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The pipe's write end and the program's ending mark, for the handler; -1 while no instance
// lives.
volatile sig_atomic_t quitPipeWrite = -1;
volatile sig_atomic_t endingMark = -1;

void OnQuitSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a request: nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t n = ::write(quitPipeWrite, &byte, 1);
    // An eventfd; fails only when its counter is full, which marks it already.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t m = ::write(endingMark, &one, sizeof one);
    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    if (::pipe2(pipe_.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    quitPipeWrite = pipe_[1];
    endingMark = ProgramEndingFd();
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::Drain);
    struct sigaction action{};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < Signals.size(); ++i)
        ::sigaction(Signals[i], &action, &previous_[i]);
}

QuitSignals::~QuitSignals()
{
    if (notifier_ == nullptr)
        return;
    for (std::size_t i = 0; i < Signals.size(); ++i)
        ::sigaction(Signals[i], &previous_[i], nullptr);
    quitPipeWrite = -1;
    endingMark = -1;
    delete notifier_;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void QuitSignals::Drain()
{
    char bytes[16];
    while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
    emit requested();
}
