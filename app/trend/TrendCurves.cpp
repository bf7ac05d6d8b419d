/*
 * Turns the stored samples between two times into one curve per quantity, thinned to the plot's
 * columns. MakeTrendCurves sorts the samples into columns of equal time, or gives each its own
 * column when there are few. A Column collects each quantity's lowest and highest answered value
 * and, when flushed, appends them in time order. Where a failed read starts or ends a column, it
 * appends a NaN gap point so a chart can lift its line there. FirstDifference compares two such
 * curves point by point.
 */
#include "app/trend/TrendCurves.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Gap points carry NaN as their value, and NaN equals nothing, not even itself, so tests for a gap
// go through IsGap.
constexpr double Gap = std::numeric_limits<double>::quiet_NaN();

double TimeMs(TrendStore::Time time)
{
    return std::chrono::duration<double, std::milli>(time.time_since_epoch()).count();
}

// Adds a gap only after a drawn point, so a curve never starts with a gap and never holds two in a
// row.
void LiftLine(Curve& curve, double timeMs)
{
    if (!curve.empty() && !IsGap(curve.back()))
        curve.push_back({timeMs, Gap});
}

// One column's lowest and highest answered reading of one quantity, and when each came.
struct Extremes {
    double low = 0;
    double high = 0;
    double lowMs = 0;
    double highMs = 0;
};

// One column of samples on its way to the curves.
class Column {
public:
    void Take(const TrendSample& sample)
    {
        const double ms = TimeMs(sample.time);
        const bool answered = sample.kind == TrendSample::Kind::Answered;
        // Only the column's first sample decides whether the column starts lifted; every sample
        // overwrites endsLifted_, so the last one decides how it ends.
        if (!any_)
            startsLifted_ = !answered;
        any_ = true;
        endsLifted_ = !answered;
        liftMs_ = ms;
        if (!answered)
            return;
        for (std::size_t q = 0; q < GaugeCount; ++q) {
            const double v = TrendValue(sample.values, static_cast<GaugeId>(q));
            Extremes& e = extremes_[q];
            // Until the first answered sample, answered_ is false and that sample sets both
            // extremes. After it, only a strictly lower or higher value moves them, so ties keep
            // the earlier time.
            if (!answered_ || v < e.low) {
                e.low = v;
                e.lowMs = ms;
            }
            if (!answered_ || v > e.high) {
                e.high = v;
                e.highMs = ms;
            }
        }
        answered_ = true;
    }

    void FlushInto(TrendCurveSet& curves)
    {
        if (!any_)
            return;
        for (std::size_t q = 0; q < GaugeCount; ++q) {
            Curve& curve = curves[q];
            if (startsLifted_)
                LiftLine(curve, liftMs_);
            if (answered_) {
                const Extremes& e = extremes_[q];
                // Low and high are appended in the order they came, which keeps the curve sorted
                // by time; a single sample, or equal times, gives one point.
                const bool lowFirst = e.lowMs <= e.highMs;
                curve.push_back(lowFirst ? CurvePoint{e.lowMs, e.low} : CurvePoint{e.highMs, e.high});
                if (e.lowMs != e.highMs)
                    curve.push_back(lowFirst ? CurvePoint{e.highMs, e.high} : CurvePoint{e.lowMs, e.low});
            }
            if (endsLifted_)
                LiftLine(curve, liftMs_);
        }
        *this = Column{};
    }

private:
    bool any_ = false;
    bool answered_ = false;
    bool startsLifted_ = false;
    bool endsLifted_ = false;
    double liftMs_ = 0;
    std::array<Extremes, GaugeCount> extremes_{};
};
} // namespace

double TrendValue(const MeasurementValues& v, GaugeId quantity)
{
    switch (quantity) {
    case GaugeId::Voltage: return v.voltage / 10.0;
    case GaugeId::Current: return v.current / 1000.0;
    case GaugeId::Power: return v.power / 10.0;
    case GaugeId::Energy: return static_cast<double>(v.energy);
    case GaugeId::Frequency: return v.frequency / 10.0;
    case GaugeId::PowerFactor: return v.powerFactor / 100.0;
    }
    return Gap;
}

const char* TrendUnits(GaugeId quantity)
{
    // Fixed units, never switching to kWh: a curve keeps one scale.
    return quantity == GaugeId::Energy ? "Wh" : GaugeStartSettings[static_cast<std::size_t>(quantity)].units;
}

TrendCurveSet MakeTrendCurves(const TrendStore& store, TrendStore::Time from, TrendStore::Time to,
                              std::size_t columns)
{
    TrendCurveSet curves;
    std::size_t first = store.FirstAtOrAfter(from);
    std::size_t end = store.FirstAtOrAfter(to);
    // One sample before the stretch and one after it are taken in as well, so the curve runs out
    // to both edges instead of stopping at the first and last reading inside.
    first = first > 0 ? first - 1 : first;
    end = std::min(end + 1, store.Size());
    if (first >= end || columns == 0)
        return curves;
    // Finer columns than reads: every sample is its own column.
    const bool eachSample = end - first <= 2 * columns;
    const double fromMs = TimeMs(from);
    // Example: a 60 s stretch over 600 columns gives a columnMs of 100. A sample 250 ms after
    // `from` falls in column 2, and the sample before `from` falls in a negative column. The max
    // keeps the width above zero for a stretch of no length.
    const double columnMs = std::max(TimeMs(to) - fromMs, 1.0) / static_cast<double>(columns);
    Column column;
    long long current = std::numeric_limits<long long>::min();
    for (std::size_t i = first; i < end; ++i) {
        const TrendSample& sample = store.At(i);
        const long long index =
            eachSample ? static_cast<long long>(i)
                       : static_cast<long long>(std::floor((TimeMs(sample.time) - fromMs) / columnMs));
        if (index != current) {
            column.FlushInto(curves);
            current = index;
        }
        column.Take(sample);
    }
    column.FlushInto(curves);
    // A failed read at the end would leave a gap with nothing after it, so the gap is dropped.
    for (Curve& curve : curves) {
        if (!curve.empty() && IsGap(curve.back()))
            curve.pop_back();
    }
    return curves;
}

std::size_t FirstDifference(const Curve& a, const Curve& b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Gaps match only gaps at the same time; comparing their NaN values would never match.
        const bool same = a[i].timeMs == b[i].timeMs &&
                          (IsGap(a[i]) ? IsGap(b[i]) : !IsGap(b[i]) && a[i].value == b[i].value);
        if (!same)
            return i;
    }
    return common;
}
