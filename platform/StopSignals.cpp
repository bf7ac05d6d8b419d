#include "platform/StopSignals.h"

#include "platform/Timespec.h"

#include <cerrno>
#include <pthread.h>

StopSignals::StopSignals()
{
    sigemptyset(&stopSet_);
    sigaddset(&stopSet_, SIGINT);
    sigaddset(&stopSet_, SIGTERM);
    sigaddset(&stopSet_, SIGHUP);   // the terminal went away: stop as cleanly as on Ctrl-C
    sigaddset(&stopSet_, SIGQUIT);  // Ctrl-\ asks for a stop too, not for a core dump that leaves a link behind
    pthread_sigmask(SIG_BLOCK, &stopSet_, &previousMask_);
}

StopSignals::~StopSignals()
{
    // A stop that came after the last wait has nothing left to stop; unblocked, it would
    // kill the process on its way out.
    const timespec now{0, 0};
    while (sigtimedwait(&stopSet_, nullptr, &now) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void StopSignals::Wait()
{
    int signal = 0;
    sigwait(&stopSet_, &signal);
}

bool StopSignals::WaitFor(std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    for (;;) {
        const timespec timeout = ToTimespec(deadline - std::chrono::steady_clock::now());
        if (sigtimedwait(&stopSet_, nullptr, &timeout) > 0)
            return true;
        // EAGAIN: the time ran out; EINTR: another signal, wait on for the rest.
        if (errno != EINTR)
            return false;
    }
}
