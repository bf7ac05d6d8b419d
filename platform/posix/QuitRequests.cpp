#include "platform/QuitRequests.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The pipe's write end and the caller's function, for the handler; -1 and null while no
// instance lives.
volatile sig_atomic_t quitPipeWrite = -1;
QuitRequests::OnRequest volatile requestTaken = nullptr;

void OnQuitSignal(int)
{
    const int savedErrno = errno;
    // First: the loop may act on the pipe at once.
    if (const QuitRequests::OnRequest onRequest = requestTaken)
        onRequest();
    const char byte = 1;
    // A full pipe already holds a request: nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t n = ::write(quitPipeWrite, &byte, 1);
    errno = savedErrno;
}
} // namespace

QuitRequests::QuitRequests(OnRequest onRequest)
{
    if (::pipe2(pipe_.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_ = {-1, -1};
        return;
    }
    quitPipeWrite = pipe_[1];
    requestTaken = onRequest;
    struct sigaction action{};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < Signals.size(); ++i)
        ::sigaction(Signals[i], &action, &previous_[i]);
}

QuitRequests::~QuitRequests()
{
    if (!Valid())
        return;
    for (std::size_t i = 0; i < Signals.size(); ++i)
        ::sigaction(Signals[i], &previous_[i], nullptr);
    quitPipeWrite = -1;
    requestTaken = nullptr;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

bool QuitRequests::Valid() const
{
    return pipe_[0] >= 0;
}

void QuitRequests::Drain()
{
    char bytes[16];
    while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
}
