#include "app/MeasuringFlag.h"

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
    std::unique_lock<std::mutex> lock(mutex_);
    return !cleared_.wait_until(lock, until, [this] { return !set_.load(); });
}
