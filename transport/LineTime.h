#pragma once
// Time on the serial line: 10 bits a byte (start bit, 8 data bits, stop bit: 8N1) at the baud
// rate. In nanoseconds: whole microseconds would drop 0.67 us a byte at 9600 baud, and a sleep
// for twenty bytes would end before the last of them is in.
#include <chrono>
#include <cstddef>
#include <cstdint>

constexpr int BitsPerByte = 10;

inline std::chrono::nanoseconds ByteTime(uint32_t baudRate)
{
    return std::chrono::nanoseconds(std::nano::den * BitsPerByte / baudRate);
}

inline std::chrono::nanoseconds LineTime(std::size_t bytes, uint32_t baudRate)
{
    return std::chrono::nanoseconds(static_cast<int64_t>(bytes) * std::nano::den * BitsPerByte / baudRate);
}

// The silence that parts two frames on an RTU line: 3.5 characters (3.65 ms at 9600 baud), and
// a fixed 1.75 ms above 19200 baud, where 3.5 characters would ask more of a UART's timers than
// the line needs.
inline std::chrono::nanoseconds FrameSilence(uint32_t baudRate)
{
    constexpr uint32_t FixedSilenceAbove = 19200;
    constexpr std::chrono::microseconds FixedSilence{1750};
    constexpr std::size_t HalfCharacters = 7;
    if (baudRate > FixedSilenceAbove)
        return FixedSilence;
    return LineTime(HalfCharacters, baudRate) / 2;
}
