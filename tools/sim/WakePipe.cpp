#include "tools/sim/WakePipe.h"

#include <fcntl.h>
#include <unistd.h>

bool WakePipe::Open()
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    read_ = UniqueFd(ends[0]);
    write_ = UniqueFd(ends[1]);
    return true;
}

void WakePipe::Notify()
{
    const char wake = 1;
    // A full pipe already holds a wake-up; losing this one changes nothing.
    (void)::write(write_.Get(), &wake, sizeof wake);
}

void WakePipe::Drain()
{
    char sink[64];
    while (::read(read_.Get(), sink, sizeof sink) > 0) {
    }
}
