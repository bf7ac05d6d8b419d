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
    if (next_ && sequence != *next_)
        request_.reset();
    next_ = sequence + 1;
    MonitorRow row;
    row.sequence = sequence;
    row.frame = frame;
    switch (RoleOf(frame)) {
    case FrameRole::Request:
        request_ = row;
        return row;
    case FrameRole::Reply: {
        ++exchanges_;
        const std::string outcome = MonitorOutcome(frame);
        row.failed = outcome != GoodReply;
        if (row.failed)
            ++failures_[outcome];
        if (request_) {
            row.responseMs = Ms(frame.ended - request_->frame.ended);
            row.request = request_->frame.bytes;
            row.requestSequence = request_->sequence;
        }
        request_.reset();
        return row;
    }
    case FrameRole::Noise:
    case FrameRole::Extra:
    case FrameRole::Discarded:
        row.failed = true;
        ++failures_[MonitorOutcome(frame)];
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
    const unsigned long long failed = std::accumulate(
        failures_.begin(), failures_.end(), 0ULL, [](unsigned long long sum, const auto& kind) { return sum + kind.second; });
    std::string text = "Exchanges: " + std::to_string(exchanges_) + "    failed: " + std::to_string(failed);
    if (failed == 0)
        return text;
    std::string kinds;
    for (const auto& [kind, count] : failures_)
        kinds += (kinds.empty() ? "" : ", ") + kind + " " + std::to_string(count);
    return text + " (" + kinds + ")";
}
