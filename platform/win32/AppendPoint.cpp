#include "platform/AppendPoint.h"

#include "platform/win32/UniqueHandle.h"

#include <io.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>

namespace {
// The byte before `at`, through a handle of its own for reading on the same file: the
// descriptor may be open for writing only, and a read of its own would move its position.
bool ByteBefore(int fd, off_t at, char& byte)
{
    const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    const UniqueHandle reader(::ReOpenFile(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
    OVERLAPPED where{};
    const auto offset = static_cast<unsigned long long>(at - 1);
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    return reader.Valid() && ::ReadFile(reader.Get(), &byte, 1, &got, &where) && got == 1;
}
} // namespace

// A file appended to (cmd's >>, a recording: platform/LineFile) is positioned at its end when
// opened; the C runtime keeps no flag to ask, so the position is where the next line goes.
AppendPoint AppendPointOf(int fd)
{
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return AppendPoint::Start;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at <= 0)
        return AppendPoint::Start;
    char last = '\n';
    if (!ByteBefore(fd, at, last))
        return AppendPoint::AfterWholeLines;
    return last == '\n' ? AppendPoint::AfterWholeLines : AppendPoint::MidLine;
}
