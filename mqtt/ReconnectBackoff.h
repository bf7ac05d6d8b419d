#pragma once
// How long to wait before the next attempt to reach the broker: the first wait after a failure,
// doubled after every further failure up to the longest, and back to the first once connected.
// So a broker that is down for a minute is tried a handful of times, not hammered, and one that
// comes back after a day is found within the longest wait.
#include <chrono>

class ReconnectBackoff {
public:
    ReconnectBackoff(std::chrono::milliseconds first, std::chrono::milliseconds longest);

    // The wait before the next attempt; each call waits longer, up to the longest.
    std::chrono::milliseconds Next();
    void Reset() { next_ = first_; }

private:
    std::chrono::milliseconds first_;
    std::chrono::milliseconds longest_;
    std::chrono::milliseconds next_;
};
