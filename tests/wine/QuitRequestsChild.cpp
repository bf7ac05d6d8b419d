// quit_requests_child.exe: takes the console's quit requests (platform/QuitRequests) and says
// on stdout what it saw, a line a step: "ready" once the handler is in place; "requested" once
// the watched event was set, the caller's function run before it; "drained" once Drain() left the
// event clear. Exit status 0 when all three came, else 1 (nothing within the wait).
#include "platform/QuitRequests.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {
constexpr DWORD RequestWithinMs = 30000;
std::atomic<int> taken{0};

void Take()
{
    ++taken;
}

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}
} // namespace

int main()
{
    (void)::_setmode(::_fileno(stdout), _O_BINARY);   // lines end in \n alone, as the test reads them
    QuitRequests requests(&Take);
    if (!requests.Valid())
        return 1;
    Say("ready");
    if (::WaitForSingleObject(requests.Event(), RequestWithinMs) != WAIT_OBJECT_0 || taken.load() == 0)
        return 1;
    Say("requested");
    requests.Drain();
    if (::WaitForSingleObject(requests.Event(), 0) != WAIT_TIMEOUT)
        return 1;
    Say("drained");
    return 0;
}
