/*
 * Holds the shown stretch as a span and, while not following, a chosen end. To() works the real
 * end out again on each call from the session bounds, so an end chosen earlier stays inside a
 * session that has since grown. Zooming and panning set the end through ShowEndingAt, which clamps
 * it and starts following again once it reaches LatestEnd.
 */
#include "core/trend/TrendViewport.h"

#include <algorithm>
#include <array>

void TrendViewport::SetSession(Time first, Time last)
{
    first_ = first;
    last_ = last;
}

TrendViewport::Span TrendViewport::Step() const
{
    // A sixtieth of the span, at least 1 ms: 10 min gives 10 s, and MinSpan (10 s) gives 166 ms
    // after integer division.
    return std::max(span_ / StepsPerSpan, Span(1));
}

TrendViewport::Time TrendViewport::LatestEnd() const
{
    const Span step = Step();
    const auto sinceEpoch = std::chrono::ceil<Span>(last_.time_since_epoch());
    // Rounds the newest sample up to a whole multiple of the step since the epoch. With a 10 s
    // step, a last sample at 12:00:03.2 gives 12:00:10.
    const Time steppedLast{(sinceEpoch + step - Span(1)) / step * step};
    // A session shorter than the span ends at first_ + span_, so it fills the stretch from its
    // left edge. This also keeps EarliestEnd() <= LatestEnd(), which the clamps in To() and
    // ShowEndingAt need.
    return std::max(steppedLast, EarliestEnd());
}

TrendViewport::Time TrendViewport::To() const
{
    return following_ ? LatestEnd() : std::clamp(end_, EarliestEnd(), LatestEnd());
}

void TrendViewport::SetSpan(Span span)
{
    // Read before span_ changes, because To() depends on it. A viewport that is not following
    // keeps its end, and the stretch grows or shrinks to the left.
    const Time end = To();
    span_ = std::clamp(span, MinSpan, MaxSpan);
    if (!following_)
        end_ = end;
}

void TrendViewport::ZoomAround(Time anchor, double factor)
{
    const Time from = From();
    const Span span = std::clamp(std::chrono::duration_cast<Span>(span_ * factor), MinSpan, MaxSpan);
    // The anchor's place across the old span. For example, 3 min into 10 min gives 0.3; halving to
    // 5 min puts newFrom 1.5 min before the anchor, so the anchor stays 30% in.
    const double share = std::chrono::duration<double>(anchor - from) / std::chrono::duration<double>(span_);
    const Time newFrom = anchor - std::chrono::duration_cast<Span>(span * share);
    span_ = span;
    ShowEndingAt(newFrom + span);
}

void TrendViewport::PanBy(Span delta)
{
    ShowEndingAt(To() + delta);
}

void TrendViewport::ShowEndingAt(Time end)
{
    end_ = std::clamp(end, EarliestEnd(), LatestEnd());
    following_ = end_ >= LatestEnd();
}

std::string SpanText(TrendViewport::Span span)
{
    using namespace std::chrono;
    const auto h = duration_cast<hours>(span);
    const auto min = duration_cast<minutes>(span - h);
    const auto s = duration_cast<seconds>(span - h - min);
    // The two largest units from the first that counts: "6 h 3 min", never "6 h 3 min 12 s".
    const std::array<std::pair<long long, const char*>, 3> parts{{{h.count(), "h"}, {min.count(), "min"}, {s.count(), "s"}}};
    std::string text;
    int taken = 0;
    for (const auto& [count, unit] : parts) {
        if (taken == 0 && count == 0)
            continue;
        // Units after the first one that counts are counted even when zero. So 1 h 0 min 5 s gives
        // "1 h": the zero minutes use the second place and the seconds are cut.
        if (taken++ == 2)
            break;
        if (count > 0)
            text += (text.empty() ? "" : " ") + std::to_string(count) + " " + unit;
    }
    return text.empty() ? "0 s" : text;
}
