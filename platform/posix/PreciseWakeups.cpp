#include "platform/PreciseWakeups.h"

#include <sys/prctl.h>

namespace {
// The least slack there is (0 means the default).
constexpr unsigned long LeastTimerSlackNs = 1;
} // namespace

PreciseWakeups::PreciseWakeups()
{
    ::prctl(PR_SET_TIMERSLACK, LeastTimerSlackNs);
}

// The slack stays the thread's: it ends with the thread.
PreciseWakeups::~PreciseWakeups() = default;
