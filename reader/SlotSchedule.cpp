#include "reader/SlotSchedule.h"

SlotSchedule::SlotSchedule(Clock::time_point first, Clock::duration period, Pace pace)
    : first_(first), period_(period), pace_(pace)
{
}

SlotSchedule::Clock::time_point SlotSchedule::SlotStart() const
{
    return first_ + period_ * static_cast<Clock::rep>(slot_);
}

SlotSchedule::Clock::time_point SlotSchedule::Advance(Clock::time_point now)
{
    uint64_t next = slot_ + 1;
    if (now > first_ + period_ * static_cast<Clock::rep>(next)) {
        if (pace_ == Pace::BackToBack) {
            // The slots count from here on.
            first_ = now;
            slot_ = 0;
            return first_;
        }
        // The first slot whose start is not yet behind `now`: ceil((now - first) / period).
        const auto elapsed = now - first_;
        next = static_cast<uint64_t>((elapsed + period_ - Clock::duration(1)) / period_);
        skipped_ += next - slot_ - 1;
    }
    slot_ = next;
    return SlotStart();
}
