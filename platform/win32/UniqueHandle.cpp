/*
 * Takes ownership of one handle and closes it.
 */
#include "platform/win32/UniqueHandle.h"

#include <windows.h>

UniqueHandle::UniqueHandle(Handle handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}

void UniqueHandle::Reset()
{
    if (handle_ != nullptr)
        ::CloseHandle(handle_);
    // Set to null afterwards, so a second Reset or the destructor closes nothing twice.
    handle_ = nullptr;
}
