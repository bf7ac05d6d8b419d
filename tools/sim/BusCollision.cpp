/*
 * Turns the replies of several modules to one request into what the line carries. Empty replies
 * are dropped and the rest ordered by delay. Each reply that starts while the latest transmission
 * is still on the line is OR-ed into it from its own byte offset; any later one opens a
 * transmission of its own.
 */
#include "tools/sim/BusCollision.h"

#include "tools/sim/LineTiming.h"

#include <algorithm>

namespace {
// Where no other reply drives the line: OR-ing a byte with it leaves the byte as it is.
constexpr uint8_t Undriven = 0x00;

void Overlay(Frame& line, const Frame& reply, std::size_t at)
{
    // Pads with Undriven so that a reply running past the end of the current one lengthens it.
    if (line.size() < at + reply.size())
        line.resize(at + reply.size(), Undriven);
    for (std::size_t i = 0; i < reply.size(); ++i)
        line[at + i] |= reply[i];
}
} // namespace

std::vector<LineReply> OnTheLine(std::vector<LineReply> replies, int baudRate)
{
    replies.erase(std::remove_if(replies.begin(), replies.end(), [](const LineReply& r) { return r.bytes.empty(); }),
                  replies.end());
    // Stable, so replies with equal delays keep their given order and the first one's delay stays
    // the transmission's.
    std::stable_sort(replies.begin(), replies.end(),
                     [](const LineReply& a, const LineReply& b) { return a.delay < b.delay; });
    const auto byteTime = LineTime(1, baudRate);
    std::vector<LineReply> line;
    for (const LineReply& reply : replies) {
        if (!line.empty()) {
            LineReply& current = line.back();
            // Offset in whole byte times, rounded down: a reply 3.5 byte times after the current
            // one overlays from byte 3.
            const auto at = static_cast<std::size_t>((reply.delay - current.delay) / byteTime);
            // Compared with the current length, which grows with every overlay; a reply starting
            // exactly at the end is a new transmission.
            if (at < current.bytes.size()) {
                Overlay(current.bytes, reply.bytes, at);
                continue;
            }
        }
        line.push_back(reply);
    }
    return line;
}
