#pragma once
// The requests the simulated module took (CRC right, addressed to it), for tests to inspect.
#include "tools/sim/RtuFrame.h"

#include <array>
#include <deque>

class RequestLog {
public:
    // Kept so that a simulator left running for a day does not grow without bound.
    static constexpr std::size_t MaxFrames = 1024;

    void Record(const Frame& request);
    // Oldest first; the most recent MaxFrames.
    std::vector<Frame> Frames() const { return {frames_.begin(), frames_.end()}; }
    // All requests of this function since the start, not only the kept ones.
    unsigned Count(uint8_t function) const { return counts_[function]; }

private:
    std::deque<Frame> frames_;
    std::array<unsigned, 256> counts_{};
};
