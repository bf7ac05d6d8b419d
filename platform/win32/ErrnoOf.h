#pragma once
// A Win32 error code (GetLastError) as the errno the platform's callers know (WholeWrite's
// EPIPE for a reader that went away, ENOSPC for a full disk, ...); EIO when none fits.
int ErrnoOf(unsigned long win32Error);
