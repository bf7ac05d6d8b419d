#pragma once
// Time on a serial line for the simulator: a request's and a reply's bytes (transport/LineTime),
// and the silence that ends a request.
#include "transport/LineTime.h"

#include <algorithm>
#include <chrono>
#include <cstddef>

// Silence that ends a frame: 3.5 characters as RTU defines it, but never shorter than the
// host's own 20 ms inter-byte time-out, so a host that pauses within its limits is not cut off.
inline std::chrono::microseconds FrameGap(int baudRate)
{
    constexpr std::chrono::microseconds HostInterByteTimeout{20000};
    const auto rtuGap = std::chrono::duration_cast<std::chrono::microseconds>(FrameSilence(static_cast<uint32_t>(baudRate)));
    return std::max(rtuGap, HostInterByteTimeout);
}
