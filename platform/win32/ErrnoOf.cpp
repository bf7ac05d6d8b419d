/*
 * Maps Win32 error codes onto the errno values the shared code tests.
 */
#include "platform/win32/ErrnoOf.h"

#include <cerrno>
#include <windows.h>

int ErrnoOf(unsigned long win32Error)
{
    switch (win32Error) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;             // the pipe's reader closed it
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    case ERROR_INVALID_HANDLE: return EBADF;
    // An aborted operation, such as I/O cut short by CancelSynchronousIo, counts as interrupted.
    case ERROR_OPERATION_ABORTED: return EINTR;
    case ERROR_FILE_TOO_LARGE: return EFBIG;
    // Anything unlisted becomes EIO.
    default: return EIO;
    }
}
