#include "bench/LineTap.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>

namespace {
constexpr std::size_t ChunkBytes = 256;
constexpr int NoTimeout = -1;
// Bytes from the program after this much silence start a new request. A request goes out in
// one write and the program pauses 500 ms between two, so any value far between serves.
constexpr std::chrono::milliseconds RequestGap{100};

bool MakeRaw(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

bool WriteAll(int fd, const uint8_t* bytes, std::size_t count)
{
    std::size_t sent = 0;
    while (sent < count) {
        const ssize_t n = ::write(fd, bytes + sent, count - sent);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR)
            return false;
    }
    return true;
}
} // namespace

LineTap::~LineTap()
{
    Stop();
}

bool LineTap::Fail(const std::string& what)
{
    error_ = what + ": " + std::strerror(errno);
    return false;
}

bool LineTap::Start(const std::string& modulePath)
{
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return Fail("openpty");
    hostMaster_ = UniqueFd(master);
    hostSlaveKeepAlive_ = UniqueFd(slave);
    hostPath_ = name;
    // The program under test is started while the tap runs; it must not inherit the line.
    if (::fcntl(master, F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(slave, F_SETFD, FD_CLOEXEC) != 0)
        return Fail("fcntl");
    // Raw on both lines: a 0x0A in a frame must pass as it is.
    if (!MakeRaw(slave))
        return Fail("raw " + hostPath_);
    module_ = UniqueFd(::open(modulePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!module_.Valid() || !MakeRaw(module_.Get()))
        return Fail(modulePath);
    if (!wake_.Open())
        return Fail("pipe");
    thread_ = std::thread(&LineTap::Run, this);
    return true;
}

void LineTap::Stop()
{
    if (!thread_.joinable())
        return;
    stopRequested_ = true;
    wake_.Notify();
    thread_.join();
}

void LineTap::Run()
{
    while (!stopRequested_) {
        pollfd fds[3] = {{wake_.ReadFd(), POLLIN, 0},
                         {hostMaster_.Get(), POLLIN, 0},
                         {module_.Get(), POLLIN, 0}};
        if (::poll(fds, 3, NoTimeout) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Only the module's line can hang up (the tap keeps the program's side open): it is gone.
        if ((fds[1].revents | fds[2].revents) & (POLLHUP | POLLERR))
            return;
        if (fds[1].revents & POLLIN) {
            NoteHostBytes(Clock::now());
            if (!Pass(hostMaster_.Get(), module_.Get()))
                return;
        }
        if (fds[2].revents & POLLIN) {
            NoteModuleBytes(Clock::now());
            if (!Pass(module_.Get(), hostMaster_.Get()))
                return;
        }
    }
}

void LineTap::NoteHostBytes(Clock::time_point now)
{
    if (requestStarts_.empty() || now - lastHostByte_ > RequestGap) {
        requestStarts_.push_back(now);
        replyEnds_.emplace_back();
    }
    lastHostByte_ = now;
}

void LineTap::NoteModuleBytes(Clock::time_point now)
{
    // Bytes since the latest request belong to its reply.
    const bool sameReply = !requestStarts_.empty() && lastModuleByte_ > requestStarts_.back();
    if (sameReply)
        longestReplySilence_ = std::max(longestReplySilence_, now - lastModuleByte_);
    lastModuleByte_ = now;
    if (!replyEnds_.empty())
        replyEnds_.back() = now;
}

bool LineTap::Pass(int from, int to)
{
    uint8_t bytes[ChunkBytes];
    const ssize_t n = ::read(from, bytes, sizeof bytes);
    if (n < 0)
        return errno == EINTR || errno == EAGAIN;
    return WriteAll(to, bytes, static_cast<std::size_t>(n));
}
