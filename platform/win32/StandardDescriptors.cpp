#include "platform/StandardDescriptors.h"

#include <fcntl.h>
#include <io.h>

namespace {
// _get_osfhandle's answers for a descriptor with no handle: none open, or (for a program
// started without standard handles) one tied to no stream.
constexpr intptr_t NoHandle = -1;
constexpr intptr_t NoStream = -2;
} // namespace

// The port is a handle of its own (transport/win32), never one of these descriptors; NUL keeps
// rows and messages written to a missing stdout or stderr from failing the run.
bool OpenStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        const intptr_t handle = ::_get_osfhandle(fd);
        if (handle != NoHandle && handle != NoStream)
            continue;
        const int opened = ::_open("NUL", _O_RDWR | _O_BINARY);
        if (opened < 0)
            return false;
        const bool placed = opened == fd || ::_dup2(opened, fd) == 0;
        if (opened != fd)
            ::_close(opened);
        if (!placed)
            return false;
    }
    return true;
}
