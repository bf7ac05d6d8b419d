#include "platform/WakeEvent.h"

#include "platform/win32/PipeReadable.h"

#include <fcntl.h>
#include <io.h>

namespace {
// Room for a notice from every thread that might give one before the waiter drains them.
constexpr unsigned PipeBytes = 4096;
} // namespace

bool WakeEvent::Open()
{
    int ends[2] = {-1, -1};
    if (::_pipe(ends, PipeBytes, _O_BINARY | _O_NOINHERIT) != 0)
        return false;
    fd_ = UniqueFd(ends[0]);
    notifyFd_ = UniqueFd(ends[1]);
    return true;
}

void WakeEvent::Notify()
{
    // One notice waiting is a wake-up already; more would only fill the pipe.
    if (!notifyFd_.Valid() || PipeReadable(fd_.Get()))
        return;
    const char one = 1;
    (void)::_write(notifyFd_.Get(), &one, 1);
}

void WakeEvent::Drain()
{
    char notices[64];
    while (PipeReadable(fd_.Get()) && ::_read(fd_.Get(), notices, sizeof notices) > 0) {
    }
}
