/*
 * Builds trace frames from what the port moved and hands each one to the sink. A sent request
 * becomes a frame at once. Received bytes wait in received_, with one Piece per arrival holding
 * its count and times, until Account cuts the next count bytes off the front as one frame of a
 * role. That frame starts at the oldest piece's time and ends at the time of the piece that
 * supplied its last byte.
 */
#include "modbus/FrameTrace.h"

#include "platform/IsoTime.h"

#include <algorithm>
#include <cstdio>

namespace {
TracedFrame Stamped(FrameDirection direction)
{
    TracedFrame frame;
    frame.monotonic = std::chrono::steady_clock::now();
    frame.wall = std::chrono::system_clock::now();
    // A reply frame without bytes keeps this moment as both start and end: the time the wait ran
    // out.
    frame.ended = frame.monotonic;
    frame.direction = direction;
    return frame;
}
} // namespace

const char* FrameRoleName(FrameRole role)
{
    switch (role) {
    case FrameRole::Reply: return "reply";
    case FrameRole::Noise: return "noise";
    case FrameRole::Extra: return "extra";
    case FrameRole::Discarded: return "discarded";
    }
    return "";
}

std::string FrameHex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char hex[4];
        // Each byte takes three characters plus the terminator, which fits hex[4]; the first byte
        // goes without a leading space.
        std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += hex;
    }
    return text;
}

std::string FrameOutcome(const TracedFrame& frame)
{
    if (frame.direction == FrameDirection::Sent)
        return {};
    return frame.role == FrameRole::Reply ? ReplyOutcomeText(frame.result) : FrameRoleName(frame.role);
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
    const TracedFrame now = Stamped(FrameDirection::Received);
    pieces_.push_back(Piece{count, now.monotonic, now.wall});
    received_.insert(received_.end(), bytes, bytes + count);
}

void FrameTrace::Account(FrameRole role, std::size_t count, const ExchangeResult& result)
{
    count = std::min(count, received_.size());
    // Empty noise, extra or discarded frames are dropped, but an empty reply still goes out to
    // record the missing answer.
    if (count == 0 && role != FrameRole::Reply)
        return;
    TracedFrame frame = Stamped(FrameDirection::Received);
    if (count > 0) {
        frame.monotonic = pieces_.front().monotonic;
        frame.wall = pieces_.front().wall;
    }
    frame.role = role;
    if (role == FrameRole::Reply)
        frame.result = result;
    const auto end = received_.begin() + static_cast<long>(count);
    frame.bytes.assign(received_.begin(), end);
    received_.erase(received_.begin(), end);
    // With pieces of 3 and 5 bytes and a count of 4, the first piece is used up and popped, and
    // one byte is taken from the second, which keeps 4 for the next frame; ended takes the second
    // piece's time.
    for (std::size_t left = count; left > 0;) {
        Piece& piece = pieces_.front();
        frame.ended = piece.monotonic;
        const std::size_t taken = std::min(left, piece.bytes);
        piece.bytes -= taken;
        left -= taken;
        if (piece.bytes == 0)
            pieces_.pop_front();
    }
    sink_(frame);
}
