#include "bench/LineClock.h"

#include <algorithm>

namespace {
// Bytes from the program after this much silence start a new request. A request goes out in
// one write and the program pauses 500 ms between two, so any value far between serves.
constexpr std::chrono::milliseconds RequestGap{100};
} // namespace

void LineClock::Received(const uint8_t*, std::size_t)
{
    const Clock::time_point now = Clock::now();
    if (requestStarts_.empty() || now - lastRequestByte_ > RequestGap) {
        requestStarts_.push_back(now);
        replyEnds_.emplace_back();
    }
    lastRequestByte_ = now;
}

void LineClock::Sent(const uint8_t*, std::size_t)
{
    if (replyEnds_.empty())
        return;
    // Bytes since the latest request belong to its reply.
    const Clock::time_point now = Clock::now();
    Clock::time_point& replyEnd = replyEnds_.back();
    if (replyEnd != Clock::time_point{})
        longestReplySilence_ = std::max(longestReplySilence_, now - replyEnd);
    replyEnd = now;
}
