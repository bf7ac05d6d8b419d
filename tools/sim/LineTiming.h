#pragma once
// Time on a serial line: 10 bits per byte (start bit, 8 data bits, stop bit) at the baud rate.
#include "modbus/ModbusProtocol.h"

#include <algorithm>
#include <chrono>
#include <cstddef>

constexpr int BitsPerByte = 10;

inline std::chrono::microseconds LineTime(std::size_t bytes, int baudRate)
{
    return std::chrono::microseconds(static_cast<long long>(bytes) * BitsPerByte * 1000000LL / baudRate);
}

// Silence that ends a frame: RTU's inter-frame silence, but never shorter than the host's own
// 20 ms inter-byte time-out, so a host that pauses within its limits is not cut off.
inline std::chrono::microseconds FrameGap(int baudRate)
{
    constexpr std::chrono::microseconds HostInterByteTimeout{20000};
    const auto rtuGap = std::chrono::duration_cast<std::chrono::microseconds>(
        modbus::InterFrameSilence(static_cast<uint32_t>(baudRate)));
    return std::max(rtuGap, HostInterByteTimeout);
}
