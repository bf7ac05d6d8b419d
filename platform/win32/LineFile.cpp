#include "platform/LineFile.h"

#include "platform/win32/ErrnoOf.h"
#include "platform/win32/WideText.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

int OpenLineFile(const std::string& path, LineFileMode mode, int& errnoValue)
{
    const bool append = mode == LineFileMode::Append;
    // Append access alone makes every write go to the file's end, as O_APPEND does. Without
    // FILE_SHARE_DELETE nobody can remove or rename the file while it is open.
    const DWORD access = append ? FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE : GENERIC_WRITE;
    const HANDLE file = ::CreateFileW(Utf16(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errnoValue = ErrnoOf(::GetLastError());
        return -1;
    }
    // Positioned at the end, where the next line goes (platform/AppendPoint looks there).
    if (append)
        (void)::SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_END);
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        errnoValue = EMFILE;
        ::CloseHandle(file);
    }
    return fd;
}

int SyncLineFile(int fd)
{
    const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (::GetFileType(file) != FILE_TYPE_DISK || ::FlushFileBuffers(file))
        return 0;
    return ErrnoOf(::GetLastError());
}

bool StillNamedBy(int, const std::string&)
{
    // Opened without FILE_SHARE_DELETE (OpenLineFile): the name cannot leave the file.
    return true;
}
