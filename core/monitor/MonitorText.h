#pragma once
// A frame as the bus monitor shows it. Copy and Save write each row as the frame trace's line
// (modbus/FrameTrace.h), so that the monitor's rows and a trace file can be matched by time.
#include "modbus/FrameTrace.h"

#include <string>

// What a row of the monitor holds. The trace hands over requests and replies; bytes that belong
// to no exchange are rows of their own: noise before a reply, extra bytes after it, a late
// reply discarded.
enum class FrameRole { Request, Reply, Noise, Extra, Discarded };

FrameRole RoleOf(const TracedFrame& frame);
// "TX" or "RX"
const char* MonitorDirection(const TracedFrame& frame);
// A reply's outcome ("ok", "CRC", ...; modbus/FrameTrace.h FrameOutcome), the role of bytes
// outside an exchange ("noise", "extra", "discarded"), nothing for a request.
std::string MonitorOutcome(const TracedFrame& frame);
// A response time in ms with one decimal: "35.2".
std::string ResponseTimeText(double ms);
