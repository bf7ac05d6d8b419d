#pragma once
// A wait left over as the timespec that ppoll() and sigtimedwait() take; nothing left waits 0.
#include <algorithm>
#include <chrono>
#include <ctime>

inline timespec ToTimespec(std::chrono::nanoseconds left)
{
    constexpr long long NanosPerSecond = 1000000000LL;
    const long long ns = std::max<long long>(0, left.count());
    return timespec{static_cast<time_t>(ns / NanosPerSecond), static_cast<long>(ns % NanosPerSecond)};
}
