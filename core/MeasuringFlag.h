#pragma once
// The measuring flag: set while the user wants measurement, read afresh by the loop at every
// test. Clearing it also wakes the loop from its pauses at once, so that a stop (Exit Measure,
// or a quit request from outside) waits at most for the exchange under way.
// Any thread may call any member.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class MeasuringFlag {
public:
    explicit MeasuringFlag(bool set = false) : set_(set) {}
    MeasuringFlag(const MeasuringFlag&) = delete;
    MeasuringFlag& operator=(const MeasuringFlag&) = delete;

    MeasuringFlag& operator=(bool set);
    bool load() const { return set_.load(); }

    using Clock = std::chrono::steady_clock;

    // Pauses for `duration` while the flag stays set; false when it was cleared (at once).
    bool PauseWhileSet(std::chrono::milliseconds duration) const;
    // The same, until `until`.
    bool PauseWhileSet(Clock::time_point until) const;

private:
    std::atomic<bool> set_;
    mutable std::mutex mutex_;
    mutable std::condition_variable cleared_;
};
