#pragma once
// Every byte on the wire, as the serial port itself moved it, in frames: each request, and the
// received bytes in the roles the exchange gave them (modbus/LineAccount.h), a reply with the
// reply check's outcome. CModBusRtu feeds one; a sink gets each frame whole: a request as soon
// as its write ends, received bytes once the exchange has accounted for them (a reply once its
// check has decided, also a reply that never came; bytes dropped before a request before it).
// Used on the thread that runs the exchanges; the sink is called there too.
#include "modbus/ExchangeResult.h"
#include "modbus/LineAccount.h"
#include "transport/LineObserver.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

enum class FrameDirection { Sent, Received };

struct TracedFrame {
    std::chrono::steady_clock::time_point monotonic;   // the first byte's (or the outcome's) time
    std::chrono::system_clock::time_point wall;
    FrameDirection direction = FrameDirection::Sent;
    std::vector<uint8_t> bytes;
    ExchangeResult result;   // received replies: what the reply check decided
    // A request: when its write ended (= monotonic). Received bytes: when their last byte came
    // in (nothing came: when the time-out ran out), which a reply's response time counts to.
    std::chrono::steady_clock::time_point ended;
    // Received frames: what their bytes were to the exchange (sent frames leave it at Reply).
    FrameRole role = FrameRole::Reply;
};

// "reply", "noise", "extra", "discarded"
const char* FrameRoleName(FrameRole role);
// "F8 04 00 00 00 0A 64 64"
std::string FrameHex(const std::vector<uint8_t>& bytes);
// Received frames: a reply's outcome ("ok", "exception 2", "no reply", "short", "CRC",
// "unexpected reply", "other address", "port failure"), else the role: "noise", "extra",
// "discarded"; empty for sent ones.
std::string FrameOutcome(const TracedFrame& frame);
// One line, without its newline: the wall-clock time in UTC as the CSV rows carry it, TX or RX,
// the bytes in hex and, for received bytes, their outcome in brackets:
//   "2024-05-01T10:34:56.789Z TX F8 04 00 00 00 0A 64 64"
//   "2024-05-01T10:34:56.825Z RX F8 04 14 ... 5A 0F (ok)"
//   "2024-05-01T10:34:56.825Z RX 00 00 00 (noise)"
//   "2024-05-01T10:34:58.865Z RX (no reply)"
std::string FormatTraceLine(const TracedFrame& frame);

class FrameTrace final : public LineObserver, public LineAccount {
public:
    using Sink = std::function<void(const TracedFrame&)>;

    explicit FrameTrace(Sink sink);

    void Sent(const uint8_t* bytes, std::size_t count) override;
    // Kept, with the time each piece came, until the exchange accounts for it.
    void Received(const uint8_t* bytes, std::size_t count) override;
    // Hands on the next `count` bytes received as one frame of `role`; a reply also without
    // bytes (nothing came).
    void Account(FrameRole role, std::size_t count, const ExchangeResult& result) override;

private:
    struct Piece {
        std::size_t bytes;
        std::chrono::steady_clock::time_point monotonic;
        std::chrono::system_clock::time_point wall;
    };

    Sink sink_;
    std::vector<uint8_t> received_;   // not yet accounted for, oldest first
    std::deque<Piece> pieces_;        // how received_ came, oldest first
};
