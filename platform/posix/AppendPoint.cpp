#include "platform/AppendPoint.h"

#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The byte before `at`; a write-only descriptor cannot be read, so it is looked at through a
// read-only one on the same file.
bool ByteBefore(int fd, off_t at, char& byte)
{
    if (::pread(fd, &byte, 1, at - 1) == 1)
        return true;
    const UniqueFd reader(::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC));
    return reader.Valid() && ::pread(reader.Get(), &byte, 1, at - 1) == 1;
}
} // namespace

AppendPoint AppendPointOf(int fd)
{
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return AppendPoint::Start;
    const int flags = ::fcntl(fd, F_GETFL);
    const off_t at = flags >= 0 && (flags & O_APPEND) != 0 ? info.st_size : ::lseek(fd, 0, SEEK_CUR);
    if (at <= 0)
        return AppendPoint::Start;
    char last = '\n';
    if (!ByteBefore(fd, at, last))
        return AppendPoint::AfterWholeLines;
    return last == '\n' ? AppendPoint::AfterWholeLines : AppendPoint::MidLine;
}
