#pragma once
// A client on a TCP connection that sends exactly what a test gives it, when the test says so:
// a request sent a byte at a time, one never finished, one too large.
#include "platform/UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <string>

class RawConnection {
public:
    RawConnection(const std::string& host, uint16_t port);
    bool Connected() const { return fd_.Valid(); }

    // Sends as much of `bytes` as the connection takes; false when the server has closed it.
    bool Send(const std::string& bytes);
    // Reads what the server answers until it closes the connection (or resets it); false when
    // it is still open after `within` (0: looks once).
    bool WaitForClose(std::chrono::milliseconds within);
    // What the server has answered so far.
    const std::string& Answer() const { return answer_; }

private:
    UniqueFd fd_;
    std::string answer_;
};
