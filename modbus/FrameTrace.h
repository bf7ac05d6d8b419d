#pragma once
// Every frame on the wire, as the serial port itself moved it, with the reply check's outcome
// for each reply. CModBusRtu feeds one; a sink gets each frame whole: a request as soon as its
// write ends, a reply once its check has decided (also a reply that never came).
// Used on the thread that runs the exchanges; the sink is called there too.
#include "modbus/ExchangeResult.h"
#include "transport/LineObserver.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class FrameDirection { Sent, Received };

struct TracedFrame {
    std::chrono::steady_clock::time_point monotonic;   // the first byte's (or the outcome's) time
    std::chrono::system_clock::time_point wall;
    FrameDirection direction = FrameDirection::Sent;
    std::vector<uint8_t> bytes;
    ExchangeResult result;   // received frames: what the reply check decided
    // A request: when its write ended (= monotonic). A reply: when its check decided, the
    // last byte in (or the time-out run out), which a response time counts to.
    std::chrono::steady_clock::time_point ended;
};

// "F8 04 00 00 00 0A 64 64"
std::string FrameHex(const std::vector<uint8_t>& bytes);
// Received frames: "ok", "exception 2", "no reply", "short", "CRC", "unexpected reply",
// "port failure"; empty for sent ones.
std::string FrameOutcome(const TracedFrame& frame);
// One line, without its newline: the wall-clock time in UTC as the CSV rows carry it, TX or RX,
// the bytes in hex and, for a reply, its outcome in brackets:
//   "2024-05-01T10:34:56.789Z TX F8 04 00 00 00 0A 64 64"
//   "2024-05-01T10:34:56.825Z RX F8 04 14 ... 5A 0F (ok)"
//   "2024-05-01T10:34:58.865Z RX (no reply)"
std::string FormatTraceLine(const TracedFrame& frame);

class FrameTrace final : public LineObserver {
public:
    using Sink = std::function<void(const TracedFrame&)>;

    explicit FrameTrace(Sink sink);

    void Sent(const uint8_t* bytes, std::size_t count) override;
    void Received(const uint8_t* bytes, std::size_t count) override;
    // The reply check ended with `result`: hands on the reply collected since the request.
    void ReplyEnded(const ExchangeResult& result);

private:
    Sink sink_;
    TracedFrame reply_;
};
