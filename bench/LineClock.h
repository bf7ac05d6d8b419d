#pragma once
// When the simulated module saw each request begin and sent the last byte of each reply: the
// module's own view of the program's timing. Set on the simulator as its line observer: it
// watches from inside the module and adds nothing to the turns it measures. It runs on the
// simulator's thread; what it noted is read after the simulator stopped.
#include "transport/LineObserver.h"

#include <chrono>
#include <vector>

class LineClock : public LineObserver {
public:
    using Clock = std::chrono::steady_clock;

    void Sent(const uint8_t* bytes, std::size_t count) override;
    void Received(const uint8_t* bytes, std::size_t count) override;

    // When each request began, oldest first.
    const std::vector<Clock::time_point>& RequestStarts() const { return requestStarts_; }
    // For each request, when the module sent the last byte after it; a default time_point where
    // it sent none.
    const std::vector<Clock::time_point>& ReplyEnds() const { return replyEnds_; }
    // The longest pause between two bytes of one reply as the module sent them.
    Clock::duration LongestReplySilence() const { return longestReplySilence_; }

private:
    std::vector<Clock::time_point> requestStarts_;
    std::vector<Clock::time_point> replyEnds_;
    Clock::time_point lastRequestByte_{};
    Clock::duration longestReplySilence_{};
};
