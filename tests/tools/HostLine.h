#pragma once
// The host's end of a simulated line, opened by path as the program opens its port, but raw
// and without CSerial, so that tests see the simulator's bytes exactly as it sent them.
#include "platform/UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The parts one after the other, as one frame.
Bytes Join(std::initializer_list<Bytes> parts);

class HostLine {
public:
    static constexpr std::chrono::milliseconds ReplyWithin{1000};
    // How long the line stays quiet when nothing more is coming.
    static constexpr std::chrono::milliseconds Quiet{60};

    explicit HostLine(const std::string& path);
    bool IsOpen() const { return fd_.Valid(); }
    int Fd() const { return fd_.Get(); }

    bool Send(const Bytes& bytes);
    // Everything that arrives until the line has been quiet for `quiet` after the first byte,
    // or `within` has passed.
    Bytes Collect(std::chrono::milliseconds within = ReplyWithin, std::chrono::milliseconds quiet = Quiet);
    // Sends `request` and collects the reply.
    Bytes Exchange(const Bytes& request, std::chrono::milliseconds within = ReplyWithin);

private:
    UniqueFd fd_;
};
