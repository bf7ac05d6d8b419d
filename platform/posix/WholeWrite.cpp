#include "platform/WholeWrite.h"

#include "platform/TailWatch.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <unistd.h>

namespace {
constexpr int WaitForever = -1;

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
