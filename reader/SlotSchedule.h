#pragma once
// Read slots on a fixed period: slot k starts at first + k * period on the monotonic clock, so
// a late wake-up or a slow read never shifts the slots after it (no drift). A read that runs
// past the start of the next slot makes no burst of catch-up reads: the next read takes the
// next slot still ahead, and the slots passed over are counted. Pure: the caller passes "now".
#include <chrono>
#include <cstdint>

class SlotSchedule {
public:
    using Clock = std::chrono::steady_clock;

    // `period` must be positive.
    SlotSchedule(Clock::time_point first, Clock::duration period);

    // Where the current slot starts (slot 0 before the first Advance).
    Clock::time_point SlotStart() const;
    // Moves on from the current slot, whose read ended at `now`, to the first later slot that
    // starts at or after `now`; returns its start.
    Clock::time_point Advance(Clock::time_point now);
    // Slots passed over since the start because a read ran into them.
    uint64_t Skipped() const { return skipped_; }

private:
    Clock::time_point first_;
    Clock::duration period_;
    uint64_t slot_ = 0;
    uint64_t skipped_ = 0;
};
