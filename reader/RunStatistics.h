#pragma once
// What a reading run met, for its summary line: reads, answers, failures, the loss, the
// longest outage and the slots passed over. Pure: the caller passes each read's monotonic
// start time.
#include <chrono>
#include <cstdint>
#include <string>

class RunStatistics {
public:
    using Clock = std::chrono::steady_clock;

    // One read that started at `start`; `answered` false for a failed one.
    void Record(bool answered, Clock::time_point start);
    // The run ended at `end`: an outage still going on lasted until then.
    void Finish(Clock::time_point end);
    void SetSkippedSlots(uint64_t skipped) { skipped_ = skipped; }

    uint64_t Reads() const { return answered_ + failed_; }
    uint64_t Answered() const { return answered_; }
    uint64_t Failed() const { return failed_; }
    unsigned FailedInARow() const { return failedInARow_; }
    // From the start of the first failed read of a row to the start of the next answered read.
    Clock::duration LongestOutage() const { return longestOutage_; }
    uint64_t SkippedSlots() const { return skipped_; }

    // "1200 reads, 1196 answered, 4 failed (0.3 % loss), longest outage 2.6 s, 0 slots skipped"
    std::string SummaryPart() const;

private:
    void EndOutage(Clock::time_point at);

    uint64_t answered_ = 0;
    uint64_t failed_ = 0;
    unsigned failedInARow_ = 0;
    uint64_t skipped_ = 0;
    Clock::time_point outageStart_{};
    Clock::duration longestOutage_{0};
};
