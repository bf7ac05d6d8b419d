#pragma once
// A frame as the bus monitor shows it. Copy and Save write each row as the frame trace's line
// (modbus/FrameTrace.h), so that the monitor's rows and a trace file can be matched by time.
#include "modbus/FrameTrace.h"

#include <string>

// What a row of the monitor holds: a request, a reply, or received bytes that are rows of their
// own (modbus/LineAccount.h): noise before a reply, extra bytes after it, a late reply discarded.
enum class RowKind { Request, Reply, Noise, Extra, Discarded };

RowKind RowKindOf(const TracedFrame& frame);
// "TX" or "RX"
const char* MonitorDirection(const TracedFrame& frame);
// A response time in ms with one decimal: "35.2".
std::string ResponseTimeText(double ms);
