#pragma once
// Which stretch of the session the trend shows: `Span()` long (ten minutes at first), ending at
// the newest reading while it follows the session, or anywhere in it once the user zoomed or
// panned back. A session shorter than the span fills the stretch from its left edge.
// While following, the end moves in steps of a sixtieth of the span (10 s of 10 minutes), on
// whole multiples of the step: between steps the axes stay as they are and only the newest
// piece of each curve is drawn, and the time labels fall on round times.
// Plain data for one thread (the GUI's).
#include <chrono>
#include <string>

class TrendViewport {
public:
    using Time = std::chrono::system_clock::time_point;
    using Span = std::chrono::milliseconds;
    static constexpr Span DefaultSpan{std::chrono::minutes(10)};
    static constexpr Span MinSpan{std::chrono::seconds(10)};
    static constexpr Span MaxSpan{std::chrono::hours(25)};
    static constexpr int StepsPerSpan = 60;

    // The session's first and newest sample.
    void SetSession(Time first, Time last);
    void SetSpan(Span span);
    // Zooms by `factor` (below 1: in) keeping the time under `anchor` where it is.
    void ZoomAround(Time anchor, double factor);
    // Moves the stretch by `delta` (negative: back); reaching the newest reading follows again.
    void PanBy(Span delta);
    // Shows the stretch ending at `end` (a scrollbar's position), within the session.
    void ShowEndingAt(Time end);
    void Follow() { following_ = true; }

    bool Following() const { return following_; }
    Span CurrentSpan() const { return span_; }
    Time From() const { return To() - span_; }
    Time To() const;
    // The ends the stretch can take: from the first sample + span to the step at or after the
    // newest.
    Time EarliestEnd() const { return first_ + span_; }
    Time LatestEnd() const;
    Span Step() const;

private:
    Time first_{};
    Time last_{};
    Span span_ = DefaultSpan;
    bool following_ = true;
    Time end_{};   // while not following
};

// A span as the span box shows it: "6 min 24 s", "1 h 30 min", "45 s", "24 h".
std::string SpanText(TrendViewport::Span span);
