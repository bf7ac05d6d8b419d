#include "reader/OutputStream.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int WaitForever = -1;

// Where the row starts in a regular file, to cut a half-written row off again; -1 elsewhere.
off_t RowStart(int fd)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return ::lseek(fd, 0, SEEK_CUR);
}
} // namespace

SinkResult OutputStream::Write(const std::string& row)
{
    const off_t start = RowStart(fd_);
    std::size_t done = 0;
    while (done < row.size()) {
        const ssize_t n = ::write(fd_, row.data() + done, row.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A non-blocking stdout (inherited so): wait until it takes more.
            pollfd p{fd_, POLLOUT, 0};
            (void)::poll(&p, 1, WaitForever);
            continue;
        }
        const int error = n < 0 ? errno : ENOSPC;   // 0 bytes written counts as a full output
        if (error == EPIPE)
            return {SinkStatus::OutputClosed, {}};
        if (done > 0 && start >= 0 && ::ftruncate(fd_, start) == 0)
            (void)::lseek(fd_, start, SEEK_SET);
        return Failed(error);
    }
    return {};
}

SinkResult OutputStream::Failed(int errnoValue) const
{
    return {SinkStatus::OutputFailed, "cannot write to " + name_ + ": " + std::strerror(errnoValue)};
}
