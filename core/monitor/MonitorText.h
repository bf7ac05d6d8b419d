#pragma once
// A frame as the bus monitor shows it and as its Copy and Save write it: the local time of
// day to the millisecond, TX or RX, the bytes in hex and, for a reply, its outcome.
#include "modbus/FrameTrace.h"

#include <string>

// "10:34:56.789"
std::string MonitorTime(const TracedFrame& frame);
// "TX" or "RX"
const char* MonitorDirection(const TracedFrame& frame);
// "10:34:56.789 TX F8 04 00 00 00 0A 64 64", "10:34:57.291 RX (no reply)"
std::string MonitorLine(const TracedFrame& frame);
