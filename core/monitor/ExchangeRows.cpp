/*
 * Pairs traced frames into monitor rows. A request is held until the next reply, and that reply's
 * row gets the response time and the request's bytes. Noise, extra and discarded frames are marked
 * failed. Counts of exchanges, failures by outcome and discarded bytes feed the summary line.
 */
#include "core/monitor/ExchangeRows.h"

#include "core/monitor/MonitorText.h"

#include <numeric>

namespace {
// The outcome the frame trace gives a good reply.
constexpr const char* GoodReply = "ok";

double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}
} // namespace

MonitorRow ExchangeRows::Take(uint64_t sequence, const TracedFrame& frame)
{
    // A gap in sequence numbers means frames were missed, so a held request is dropped rather than
    // paired with an unrelated reply.
    if (next_ && sequence != *next_)
        request_.reset();
    next_ = sequence + 1;
    MonitorRow row;
    row.sequence = sequence;
    row.frame = frame;
    switch (RowKindOf(frame)) {
    case RowKind::Request:
        request_ = row;
        return row;
    case RowKind::Reply: {
        ++exchanges_;
        const std::string outcome = FrameOutcome(frame);
        row.failed = outcome != GoodReply;
        if (row.failed)
            ++failures_[outcome];
        if (request_) {
            // The response time runs from the end of the request frame to the end of the reply
            // frame, in milliseconds.
            row.responseMs = Ms(frame.ended - request_->frame.ended);
            row.request = request_->frame.bytes;
            row.requestSequence = request_->sequence;
        }
        request_.reset();
        return row;
    }
    case RowKind::Noise:
    case RowKind::Extra:
    case RowKind::Discarded:
        row.failed = true;
        discardedBytes_ += frame.bytes.size();
        return row;
    }
    return row;
}

void ExchangeRows::Clear()
{
    *this = ExchangeRows{};
}

std::string ExchangeRows::CountsText() const
{
    // The failed total sums every outcome's count: two outcomes counted 2 and 1 give "failed: 3".
    const unsigned long long failed = std::accumulate(
        failures_.begin(), failures_.end(), 0ULL, [](unsigned long long sum, const auto& kind) { return sum + kind.second; });
    std::string text = "Exchanges: " + std::to_string(exchanges_) + "    failed: " + std::to_string(failed);
    if (failed > 0) {
        std::string kinds;
        for (const auto& [kind, count] : failures_)
            kinds += (kinds.empty() ? "" : ", ") + kind + " " + std::to_string(count);
        text += " (" + kinds + ")";
    }
    if (discardedBytes_ > 0)
        text += "    bytes discarded: " + std::to_string(discardedBytes_);
    return text;
}
