#include "core/MeasuringFlag.h"

#include <thread>

namespace {
// What a timed wait may overshoot by: it is woken this much early.
constexpr std::chrono::microseconds LateWakeUp{300};
} // namespace

MeasuringFlag& MeasuringFlag::operator=(bool set)
{
    {
        // Under the lock, so that a pause cannot test the flag, miss this change and then sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = set;
    }
    if (!set)
        cleared_.notify_all();
    return *this;
}

bool MeasuringFlag::PauseWhileSet(std::chrono::milliseconds duration) const
{
    return PauseWhileSet(Clock::now() + duration);
}

bool MeasuringFlag::PauseWhileSet(Clock::time_point until) const
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (cleared_.wait_until(lock, until - LateWakeUp, [this] { return !set_.load(); }))
            return false;
    }
    // A timed wait ends a few tenths of a millisecond late on a busy or virtual machine; the
    // last stretch is waited out here, to the microsecond.
    while (Clock::now() < until) {
        if (!set_.load())
            return false;
        std::this_thread::yield();
    }
    return set_.load();
}
