#pragma once
// The bus monitor's rows as the frames come, in order: each reply paired with the request it
// answers (its response time, from the end of the request's write to the end of the reply's
// check, and the request's bytes, which the reply is decoded by), each exchange marked failed
// or not, and the exchanges, the failures by kind and the bytes received outside any reply
// (noise, extra, discarded) counted since the last Clear.
// Plain data for one thread (the GUI's).
#include "modbus/FrameTrace.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct MonitorRow {
    uint64_t sequence = 0;   // the frame log's number
    TracedFrame frame;
    // A reply to a request seen: the time it took, the request's bytes and number.
    std::optional<double> responseMs;
    std::vector<uint8_t> request;
    std::optional<uint64_t> requestSequence;
    // A request or reply of an exchange that failed, or bytes outside any exchange.
    bool failed = false;
};

class ExchangeRows {
public:
    // The row for the log's next frame. A failed reply also fails its request's row, which the
    // caller finds by `requestSequence`. Frames the log let go before they were taken (a
    // paused view) leave a hole: no reply after it is paired with a request before it.
    MonitorRow Take(uint64_t sequence, const TracedFrame& frame);
    // Forgets the counts and the request waiting for its reply.
    void Clear();

    unsigned long long Exchanges() const { return exchanges_; }
    // Failed exchanges by the outcome's words ("no reply", "CRC", ...).
    const std::map<std::string, unsigned long long>& Failures() const { return failures_; }
    // Bytes received outside any reply: noise before one, extra after one, discarded.
    unsigned long long DiscardedBytes() const { return discardedBytes_; }
    // "Exchanges: 120    failed: 3 (no reply 2, CRC 1)", then "    bytes discarded: 7" when
    // any were.
    std::string CountsText() const;

private:
    std::optional<MonitorRow> request_;   // the newest request, until its reply
    std::optional<uint64_t> next_;        // the sequence that follows the last frame taken
    unsigned long long exchanges_ = 0;
    std::map<std::string, unsigned long long> failures_;
    unsigned long long discardedBytes_ = 0;
};
