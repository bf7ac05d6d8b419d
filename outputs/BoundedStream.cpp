/*
 * Serves the HTTP library's reads and writes on a raw socket. Each nonblocking recv or send is
 * preceded by a poll bounded by the time left to the connection's single deadline. Reads fill a
 * 4096-byte buffer, capped by the remaining byte budget, and hand out from it, so reading a byte
 * at a time costs a system call only per buffer. The address getters give numeric host and port.
 */
#include "outputs/BoundedStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

namespace {
// One end of the connection as numbers ("127.0.0.1", 45678), as the library's own stream gives it.
void Numeric(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port)
{
    // When getnameinfo fails, ip and port are left as the caller had them.
    char host[NI_MAXHOST] = "";
    char service[NI_MAXSERV] = "";
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, service,
                      sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}
} // namespace

BoundedStream::BoundedStream(int fd, Clock::time_point deadline, std::size_t maxBytesIn)
    : fd_(fd), deadline_(deadline), budget_(maxBytesIn)
{
}

bool BoundedStream::WaitFor(short events) const
{
    for (;;) {
        // Rounding up turns 0.3 ms left into a 1 ms poll rather than a 0 ms one that would spin;
        // zero or less means the deadline has passed.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd{fd_, events, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready > 0)
            return true;   // also on an error or hang-up: the next call says which
        // After EINTR the loop polls again with the time left recomputed.
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool BoundedStream::is_readable() const
{
    // Bytes already buffered count as readable without a poll.
    return begin_ < end_ || WaitFor(POLLIN);
}

bool BoundedStream::is_writable() const
{
    return WaitFor(POLLOUT);
}

ssize_t BoundedStream::read(char* ptr, size_t size)
{
    while (begin_ == end_) {
        // With a budget of 10000, recv takes 4096, 4096 and then 1808 bytes; after that every read
        // fails even if the client has more to send.
        if (budget_ == 0 || !WaitFor(POLLIN))
            return -1;
        // MSG_DONTWAIT keeps recv from blocking even though poll has reported readiness; EAGAIN
        // goes back to the poll.
        const ssize_t n = ::recv(fd_, buffer_, std::min(sizeof buffer_, budget_), MSG_DONTWAIT);
        // 0 is the client closing its end; it is passed on as the library's end of stream.
        if (n == 0)
            return 0;
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return -1;
        if (n > 0) {
            begin_ = 0;
            end_ = static_cast<std::size_t>(n);
            budget_ -= end_;
        }
    }
    const std::size_t taken = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_ + begin_, taken);
    begin_ += taken;
    return static_cast<ssize_t>(taken);
}

ssize_t BoundedStream::write(const char* ptr, size_t size)
{
    for (;;) {
        if (!WaitFor(POLLOUT))
            return -1;
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of SIGPIPE. A
        // short send returns the count sent, and the library writes the rest.
        const ssize_t n = ::send(fd_, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0 || (errno != EAGAIN && errno != EINTR))
            return n;
    }
}

void BoundedStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // If getpeername fails, ip and port stay as they were.
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        Numeric(address, length, ip, port);
}

void BoundedStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        Numeric(address, length, ip, port);
}
