#pragma once
// The COM ports the window offers: its COM dialog lists them, and --port takes one of them.
#include <cstdint>

constexpr uint8_t FirstComPort = 1;
constexpr uint8_t LastComPort = 12;
