#include "platform/WholeWrite.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int WaitForever = -1;

// Where the text's bytes went in a regular file, so that a failure can tell whether they are
// the file's last bytes and began at its end.
class TailWatch {
public:
    explicit TailWatch(int fd) : fd_(fd)
    {
        struct stat info{};
        regular_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
        sizeBefore_ = info.st_size;
    }

    bool Regular() const { return regular_; }

    // After a write that made `done` bytes of the text written in all.
    void Wrote(std::size_t done)
    {
        if (regular_ && contiguous_)
            contiguous_ = ::lseek(fd_, 0, SEEK_CUR) == sizeBefore_ + static_cast<off_t>(done);
    }

    // Takes the `done` bytes off again when they are certainly the file's last ones; the
    // number of bytes that stay.
    std::size_t TakeBack(std::size_t done) const
    {
        struct stat now{};
        if (done == 0 || !regular_ || !contiguous_ || ::fstat(fd_, &now) != 0 ||
            now.st_size != sizeBefore_ + static_cast<off_t>(done) || ::ftruncate(fd_, sizeBefore_) != 0)
            return done;
        // A descriptor without O_APPEND writes on from its position, which must not leave a hole.
        (void)::lseek(fd_, sizeBefore_, SEEK_SET);
        return 0;
    }

private:
    int fd_;
    bool regular_ = false;
    bool contiguous_ = true;   // every byte so far went right after the previous one, from the old end
    off_t sizeBefore_ = 0;
};

enum class Room { Writable, Stopped };

// Waits until `fd` takes bytes (or has failed: the write tells how), or `stopFd` is readable.
Room WaitForRoom(int fd, int stopFd)
{
    pollfd fds[2] = {{fd, POLLOUT, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, stopFd >= 0 ? 2 : 1, WaitForever) < 0 && errno == EINTR)
            continue;
        if (fds[0].revents != 0)
            return Room::Writable;
        if (fds[1].revents != 0)
            return Room::Stopped;
    }
}
} // namespace

WholeWrite WriteWhole(int fd, std::string_view text, int stopFd)
{
    TailWatch tail(fd);
    const bool waitFirst = stopFd >= 0 && !tail.Regular();
    std::size_t done = 0;
    while (done < text.size()) {
        if (waitFirst && WaitForRoom(fd, stopFd) == Room::Stopped)
            return {WholeWrite::End::Stopped, 0, done};
        const std::size_t part = waitFirst ? std::min<std::size_t>(text.size() - done, PIPE_BUF) : text.size() - done;
        const ssize_t n = ::write(fd, text.data() + done, part);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            tail.Wrote(done);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A non-blocking descriptor (inherited so): wait until it takes more.
            if (WaitForRoom(fd, stopFd) == Room::Stopped)
                return {WholeWrite::End::Stopped, 0, done};
            continue;
        }
        const int error = n < 0 ? errno : ENOSPC;   // 0 bytes written counts as a full output
        return {WholeWrite::End::Failed, error, tail.TakeBack(done)};
    }
    return {};
}

std::string WholeWrite::Reason() const
{
    std::string reason = std::strerror(errnoValue);
    if (leftBehind > 0)
        reason += "; the first " + std::to_string(leftBehind) +
                  " bytes of the line stay in the file (not certainly its last bytes, so not taken back)";
    return reason;
}
