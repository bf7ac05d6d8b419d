#include "platform/WakeEvent.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

bool WakeEvent::Open()
{
    fd_ = UniqueFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    return fd_.Valid();
}

void WakeEvent::Notify()
{
    const uint64_t one = 1;
    // Only fails when the counter is full, which is a wake-up already.
    (void)::write(fd_.Get(), &one, sizeof one);
}

void WakeEvent::Drain()
{
    uint64_t count = 0;
    (void)::read(fd_.Get(), &count, sizeof count);
}
