#include "platform/StopSignals.h"

#include "platform/Timespec.h"

#include <cerrno>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>

namespace {
constexpr int WaitForever = -1;
}

StopSignals::StopSignals()
{
    sigemptyset(&stopSet_);
    sigaddset(&stopSet_, SIGINT);
    sigaddset(&stopSet_, SIGTERM);
    sigaddset(&stopSet_, SIGHUP);   // the terminal went away: stop as cleanly as on Ctrl-C
    sigaddset(&stopSet_, SIGQUIT);  // Ctrl-\ asks for a stop too, not for a core dump that leaves a link behind
    stopFd_ = UniqueFd(::signalfd(-1, &stopSet_, SFD_CLOEXEC | SFD_NONBLOCK));
    // Without a descriptor to wait on, a blocked stop could never be seen: the signals then
    // keep their default action, which ends the process, if not cleanly.
    if (stopFd_.Valid())
        pthread_sigmask(SIG_BLOCK, &stopSet_, &previousMask_);
    else
        pthread_sigmask(SIG_BLOCK, nullptr, &previousMask_);
}

StopSignals::~StopSignals()
{
    // A stop that is still pending has nothing left to stop; unblocked, it would kill the
    // process on its way out.
    const timespec now{0, 0};
    while (sigtimedwait(&stopSet_, nullptr, &now) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void StopSignals::Wait()
{
    pollfd p{stopFd_.Get(), POLLIN, 0};
    while (::poll(&p, 1, WaitForever) <= 0) {
    }
}

bool StopSignals::WaitFor(std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    pollfd p{stopFd_.Get(), POLLIN, 0};
    for (;;) {
        const timespec timeout = ToTimespec(deadline - std::chrono::steady_clock::now());
        const int ready = ::ppoll(&p, 1, &timeout, nullptr);
        if (ready > 0)
            return true;
        // 0: the time ran out; EINTR: another signal, wait on for the rest.
        if (ready == 0 || errno != EINTR)
            return false;
    }
}
