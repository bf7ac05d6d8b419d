/*
 * Peeks at a pipe's pending byte count without taking any bytes.
 */
#include "platform/win32/PipeReadable.h"

#include <io.h>
#include <windows.h>

bool PipeReadable(int fd)
{
    DWORD waiting = 0;
    const auto pipe = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    // A failed peek or a negative descriptor counts as not readable.
    return fd >= 0 && ::PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0;
}
