/*
 * The host's side of a simulated line, used to exchange raw bytes. The constructor opens the path
 * non-blocking and puts it in raw mode. Send writes a frame, Collect gathers a reply until the
 * line goes quiet, and Exchange pairs the two.
 */
#include "tests/tools/HostLine.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

HostLine::HostLine(const std::string& path)
    : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
{
    // Raw mode is set only when the path is a terminal; otherwise tcgetattr fails and the
    // descriptor is left as opened.
    termios raw{};
    if (fd_.Valid() && ::tcgetattr(fd_.Get(), &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(fd_.Get(), TCSANOW, &raw);
    }
}

bool HostLine::Send(const Bytes& bytes)
{
    // Succeeds only when one write takes the whole frame.
    return ::write(fd_.Get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

Bytes HostLine::Collect(std::chrono::milliseconds within, std::chrono::milliseconds quiet)
{
    Bytes got;
    const auto deadline = Clock::now() + within;
    for (;;) {
        // Before the first byte the wait runs to the deadline; after it, the wait is capped at
        // quiet. With the defaults, a reply starting at 200 ms ends the call once 60 ms pass
        // without more bytes.
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (!got.empty())
            wait = std::min(wait, quiet);
        pollfd p{fd_.Get(), POLLIN, 0};
        if (wait.count() <= 0 || ::poll(&p, 1, static_cast<int>(wait.count())) <= 0 || !(p.revents & POLLIN))
            return got;
        uint8_t chunk[256];
        const ssize_t n = ::read(fd_.Get(), chunk, sizeof chunk);
        // End of file, or nothing to read on the non-blocking descriptor, ends the reply.
        if (n <= 0)
            return got;
        got.insert(got.end(), chunk, chunk + n);
    }
}

Bytes HostLine::Exchange(const Bytes& request, std::chrono::milliseconds within)
{
    // An unsent request returns an empty reply without waiting.
    if (!Send(request))
        return {};
    return Collect(within);
}
