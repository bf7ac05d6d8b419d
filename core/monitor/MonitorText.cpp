/*
 * Maps a traced frame to what a monitor row shows: its kind, its direction tag and its response
 * time as text.
 */
#include "core/monitor/MonitorText.h"

#include <cstdio>

RowKind RowKindOf(const TracedFrame& frame)
{
    if (frame.direction == FrameDirection::Sent)
        return RowKind::Request;
    switch (frame.role) {
    case FrameRole::Reply: return RowKind::Reply;
    case FrameRole::Noise: return RowKind::Noise;
    case FrameRole::Extra: return RowKind::Extra;
    case FrameRole::Discarded: return RowKind::Discarded;
    }
    // Reached only for a role outside the enumerators; such a frame shows as a reply.
    return RowKind::Reply;
}

const char* MonitorDirection(const TracedFrame& frame)
{
    return frame.direction == FrameDirection::Sent ? "TX" : "RX";
}


std::string ResponseTimeText(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ms);
    return text;
}
