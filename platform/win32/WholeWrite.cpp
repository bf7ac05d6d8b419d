#include "platform/WholeWrite.h"

#include "platform/TailWatch.h"
#include "platform/win32/ErrnoOf.h"
#include "platform/win32/PipeReadable.h"

#include <cerrno>
#include <io.h>
#include <windows.h>

// Windows has no poll() for pipes and consoles: the bytes go out with WriteFile on the
// descriptor's handle (never through the C runtime's text mode, which would add a CR before
// each LF behind TailWatch's back), and a write that a blocked pipe holds up is cut short by
// the stop's control handler (platform/win32/StopSignals.cpp). A stop told only through a
// WakeEvent cuts no write short: it is seen between writes.
WholeWrite WriteWhole(int fd, std::string_view text, int stopFd)
{
    TailWatch tail(fd);
    const auto out = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        const DWORD part = static_cast<DWORD>(text.size() - done);
        const BOOL ok = ::WriteFile(out, text.data() + done, part, &written, nullptr);
        if (ok && written > 0) {
            done += written;
            tail.Wrote(done);
            continue;
        }
        const DWORD error = ok ? ERROR_DISK_FULL : ::GetLastError();   // 0 bytes written counts as a full output
        if (error == ERROR_OPERATION_ABORTED) {
            if (stopFd >= 0 && PipeReadable(stopFd))
                return {WholeWrite::End::Stopped, 0, done};
            continue;
        }
        return {WholeWrite::End::Failed, ErrnoOf(error), tail.TakeBack(done)};
    }
    return {};
}
