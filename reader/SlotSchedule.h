#pragma once
// Read slots on a fixed period: slot k starts at first + k * period on the monotonic clock, so
// a late wake-up or a slow read never shifts the slots after it (no drift). A read that runs
// past the start of the next slot makes no burst of catch-up reads: the next read takes the
// next slot still ahead, and the slots passed over are counted. Pure: the caller passes "now".
//
// Back to back, for rounds of reads known not to fit the period: a round that ran past the
// next slot's start is followed at once by the next round, and one that ended earlier by the
// next slot (one period after its own start); nothing is passed over or caught up.
#include <chrono>
#include <cstdint>

class SlotSchedule {
public:
    using Clock = std::chrono::steady_clock;
    enum class Pace { FixedSlots, BackToBack };

    // `period` must be positive.
    SlotSchedule(Clock::time_point first, Clock::duration period, Pace pace = Pace::FixedSlots);

    // Where the current slot starts (slot 0 before the first Advance).
    Clock::time_point SlotStart() const;
    // Moves on from the current slot, whose read ended at `now`, to the first later slot that
    // starts at or after `now` (back to back: to `now` when the next slot's start is behind it);
    // returns its start.
    Clock::time_point Advance(Clock::time_point now);
    // Slots passed over since the start because a read ran into them.
    uint64_t Skipped() const { return skipped_; }

private:
    Clock::time_point first_;
    Clock::duration period_;
    Pace pace_;
    uint64_t slot_ = 0;
    uint64_t skipped_ = 0;
};
