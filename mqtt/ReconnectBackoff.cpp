/*
 * Hands out waits that double on each call up to the longest. A longest smaller than first is
 * raised to first.
 */
#include "mqtt/ReconnectBackoff.h"

#include <algorithm>

ReconnectBackoff::ReconnectBackoff(std::chrono::milliseconds first, std::chrono::milliseconds longest)
    : first_(first), longest_(std::max(first, longest)), next_(first)
{
}

std::chrono::milliseconds ReconnectBackoff::Next()
{
    const std::chrono::milliseconds wait = next_;
    // With first 1 s and longest 60 s: 1, 2, 4, 8, 16, 32, 60, 60 seconds.
    next_ = std::min(next_ * 2, longest_);
    return wait;
}
