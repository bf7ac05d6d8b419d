#pragma once
// One Read of `count` bytes on the port, timed: `out` holds what came, `ok` what Read
// returned. For the port's tests on Linux and on Windows (under Wine) alike.
#include "transport/CSerial.h"

#include <chrono>
#include <cstdint>
#include <vector>

inline std::chrono::milliseconds TimedRead(CSerial& port, unsigned count, std::vector<uint8_t>& out, bool& ok)
{
    out.assign(count, 0);
    unsigned got = 0;
    const auto start = std::chrono::steady_clock::now();
    ok = port.Read(count, out.data(), got);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    out.resize(got);
    return took;
}
