/*
 * Opens a TCP connection to a numeric address, then offers raw byte sends and a wait for the
 * server to close, keeping whatever the server answered meanwhile in answer_. Send and
 * WaitForClose use fd_ as the constructor left it, so a test checks Connected() first.
 */
#include "tests/support/RawConnection.h"

#include <algorithm>
#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

RawConnection::RawConnection(const std::string& host, uint16_t port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    // Numeric host and port only, so no name lookup happens; a name such as localhost makes
    // getaddrinfo fail and leaves the connection unconnected.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return;
    // Only the first address found is tried; any failure below leaves fd_ invalid.
    UniqueFd fd(::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // A server that stops reading makes Send fail after this instead of hanging the test.
    const timeval sendWithin{10, 0};
    if (fd.Valid() && ::setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &sendWithin, sizeof sendWithin) == 0 &&
        ::connect(fd.Get(), found->ai_addr, found->ai_addrlen) == 0)
        fd_ = std::move(fd);
    ::freeaddrinfo(found);
}

bool RawConnection::Send(const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of
        // SIGPIPE; a partial send loops for the rest.
        const ssize_t n = ::send(fd_.Get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool RawConnection::WaitForClose(std::chrono::milliseconds within)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        // Rounded up, so a deadline a fraction of a millisecond away still polls for 1 ms rather
        // than 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{fd_.Get(), POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(std::max<long long>(left.count(), 0))) == 0)
            return false;   // looked once at least, also with no time left
        char chunk[4096];
        const ssize_t n = ::recv(fd_.Get(), chunk, sizeof chunk, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return true;
        if (n > 0)
            answer_.append(chunk, static_cast<std::size_t>(n));
    }
}
