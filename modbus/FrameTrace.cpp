#include "modbus/FrameTrace.h"

#include "platform/IsoTime.h"

#include <cstdio>

namespace {
TracedFrame Stamped(FrameDirection direction)
{
    TracedFrame frame;
    frame.monotonic = std::chrono::steady_clock::now();
    frame.ended = frame.monotonic;
    frame.wall = std::chrono::system_clock::now();
    frame.direction = direction;
    return frame;
}
} // namespace

std::string FrameHex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += hex;
    }
    return text;
}

std::string FrameOutcome(const TracedFrame& frame)
{
    if (frame.direction == FrameDirection::Sent)
        return {};
    return ReplyOutcomeText(frame.result);
}

std::string FormatTraceLine(const TracedFrame& frame)
{
    std::string line = FormatIsoTimestamp(frame.wall);
    line += frame.direction == FrameDirection::Sent ? " TX" : " RX";
    if (!frame.bytes.empty())
        line += " " + FrameHex(frame.bytes);
    if (frame.direction == FrameDirection::Received)
        line += " (" + FrameOutcome(frame) + ")";
    return line;
}

FrameTrace::FrameTrace(Sink sink) : sink_(std::move(sink)) {}

void FrameTrace::Sent(const uint8_t* bytes, std::size_t count)
{
    TracedFrame frame = Stamped(FrameDirection::Sent);
    frame.bytes.assign(bytes, bytes + count);
    sink_(frame);
}

void FrameTrace::Received(const uint8_t* bytes, std::size_t count)
{
    if (reply_.bytes.empty())
        reply_ = Stamped(FrameDirection::Received);
    reply_.bytes.insert(reply_.bytes.end(), bytes, bytes + count);
}

void FrameTrace::ReplyEnded(const ExchangeResult& result)
{
    if (reply_.bytes.empty())
        reply_ = Stamped(FrameDirection::Received);
    reply_.result = result;
    reply_.ended = std::chrono::steady_clock::now();
    sink_(reply_);
    reply_ = TracedFrame{};
}
