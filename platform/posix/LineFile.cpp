#include "platform/LineFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenLineFile(const std::string& path, LineFileMode mode, int& errnoValue)
{
    // A pipe nobody reads fails the open at once instead of holding up its caller (the window
    // as it starts); a terminal named as the file is never taken as our controlling terminal.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                      (mode == LineFileMode::Append ? O_APPEND : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        errnoValue = errno;
        return -1;
    }
    // Writes wait for a slow pipe or device as they wait for a slow disk.
    const int opened = ::fcntl(fd, F_GETFL);
    if (opened < 0 || ::fcntl(fd, F_SETFL, opened & ~O_NONBLOCK) != 0) {
        errnoValue = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

int SyncLineFile(int fd)
{
    // Devices and pipes cannot be synced (EINVAL, EROFS): their bytes are out already.
    if (::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS)
        return errno;
    return 0;
}

bool StillNamedBy(int fd, const std::string& path)
{
    struct stat ours{};
    struct stat named{};
    if (::fstat(fd, &ours) != 0 || !S_ISREG(ours.st_mode))
        return true;
    return ::stat(path.c_str(), &named) == 0 && named.st_ino == ours.st_ino && named.st_dev == ours.st_dev;
}
