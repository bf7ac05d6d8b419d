#include "core/monitor/MonitorText.h"

#include <cstdio>

FrameRole RoleOf(const TracedFrame& frame)
{
    return frame.direction == FrameDirection::Sent ? FrameRole::Request : FrameRole::Reply;
}

const char* MonitorDirection(const TracedFrame& frame)
{
    return frame.direction == FrameDirection::Sent ? "TX" : "RX";
}

std::string MonitorOutcome(const TracedFrame& frame)
{
    switch (RoleOf(frame)) {
    case FrameRole::Request: return {};
    case FrameRole::Reply: return FrameOutcome(frame);
    case FrameRole::Noise: return "noise";
    case FrameRole::Extra: return "extra";
    case FrameRole::Discarded: return "discarded";
    }
    return {};
}

std::string ResponseTimeText(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ms);
    return text;
}
