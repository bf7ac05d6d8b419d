/*
 * Builds the plot's curves by splitting the samples between `from` and `to` into equal columns of
 * time. Each column's samples are folded into a Column, which tracks the lowest and highest count
 * of each quantity and whether the column started or ended with a sample that was not answered.
 * When a sample falls into a new column, the previous column is flushed into the curves as up to
 * two points per curve, in time order, with a NaN point wherever the line lifts. FirstDifference
 * compares a new curve with an old one.
 */
#include "core/trend/TrendCurves.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// NaN never equals itself, which is what IsGap tests.
constexpr double Gap = std::numeric_limits<double>::quiet_NaN();

double TimeMs(TrendStore::Time time)
{
    return std::chrono::duration<double, std::milli>(time.time_since_epoch()).count();
}

// Rounded down to the clock's tick, never later than `ms`.
TrendStore::Time AtMs(double ms)
{
    return TrendStore::Time{} +
           std::chrono::duration_cast<TrendStore::Time::duration>(std::chrono::duration<double, std::milli>(ms));
}

void LiftLine(Curve& curve, double timeMs)
{
    // A gap is added only after a real point, so a curve never starts with a gap and two lifts in
    // a row leave just one.
    if (!curve.empty() && !IsGap(curve.back()))
        curve.push_back({timeMs, Gap});
}

// A reading's six quantities as the module counts them: a column compares counts and converts
// only the two it keeps.
using Counts = std::array<uint32_t, QuantityCount>;

Counts AllCounts(const MeasurementValues& v)
{
    Counts counts{};
    for (const QuantityRow& row : Quantities)
        counts[static_cast<std::size_t>(row.quantity)] = CountsOf(v, row.quantity);
    return counts;
}

double InUnits(uint32_t counts, std::size_t quantity)
{
    return static_cast<double>(counts) / CountsPerUnit(Quantities[quantity]);
}

// One column's lowest and highest answered reading of one quantity, and when each came.
struct Extremes {
    uint32_t low = 0;
    uint32_t high = 0;
    TrendStore::Time lowAt;
    TrendStore::Time highAt;
};

// One column of samples on its way to the curves.
class Column {
public:
    void Take(const TrendSample& sample)
    {
        const bool answered = sample.kind == TrendSample::Kind::Answered;
        // The column's first sample sets whether it starts lifted and its latest sets whether it
        // ends lifted. Both lifts are stamped at liftAt_, the newest sample's time.
        if (!any_)
            startsLifted_ = !answered;
        any_ = true;
        endsLifted_ = !answered;
        liftAt_ = sample.time;
        if (!answered)
            return;
        const Counts counts = AllCounts(sample.values);
        if (!answered_) {
            // The first answered sample seeds low and high alike.
            for (std::size_t q = 0; q < QuantityCount; ++q)
                extremes_[q] = {counts[q], counts[q], sample.time, sample.time};
            answered_ = true;
            return;
        }
        for (std::size_t q = 0; q < QuantityCount; ++q) {
            Extremes& e = extremes_[q];
            // Strict comparisons keep the earliest time when a value repeats.
            if (counts[q] < e.low) {
                e.low = counts[q];
                e.lowAt = sample.time;
            }
            if (counts[q] > e.high) {
                e.high = counts[q];
                e.highAt = sample.time;
            }
        }
    }

    void FlushInto(TrendCurveSet& curves)
    {
        if (!any_)
            return;
        for (std::size_t q = 0; q < QuantityCount; ++q) {
            Curve& curve = curves[q];
            if (startsLifted_)
                LiftLine(curve, TimeMs(liftAt_));
            if (answered_) {
                const Extremes& e = extremes_[q];
                const CurvePoint low{TimeMs(e.lowAt), InUnits(e.low, q)};
                const CurvePoint high{TimeMs(e.highAt), InUnits(e.high, q)};
                // Points go out in time order: a high at 2 s and a low at 5 s put the high first.
                // A single point is kept when both came at the same time.
                const bool lowFirst = e.lowAt <= e.highAt;
                curve.push_back(lowFirst ? low : high);
                if (e.lowAt != e.highAt)
                    curve.push_back(lowFirst ? high : low);
            }
            if (endsLifted_)
                LiftLine(curve, TimeMs(liftAt_));
        }
        *this = Column{};
    }

private:
    bool any_ = false;
    bool answered_ = false;
    bool startsLifted_ = false;
    bool endsLifted_ = false;
    TrendStore::Time liftAt_;
    std::array<Extremes, QuantityCount> extremes_{};
};
} // namespace

TrendCurveSet MakeTrendCurves(const TrendStore& store, TrendStore::Time from, TrendStore::Time to,
                              std::size_t columns)
{
    TrendCurveSet curves;
    std::size_t first = store.FirstAtOrAfter(from);
    std::size_t end = store.FirstAtOrAfter(to);
    // One sample before `from` and one after `to` are taken along, bounded by the store's ends.
    first = first > 0 ? first - 1 : first;
    end = std::min(end + 1, store.Size());
    if (first >= end || columns == 0)
        return curves;
    // Finer columns than reads: every sample is its own column.
    const bool eachSample = end - first <= 2 * columns;
    const double fromMs = TimeMs(from);
    // At least 1 ms, so columnMs is never zero. From 0 to 60 000 ms over 600 columns, columnMs is
    // 100: a sample at 250 ms falls in column 2, and columnEnd lands at 300 ms.
    const double columnMs = std::max(TimeMs(to) - fromMs, 1.0) / static_cast<double>(columns);
    Column column;
    // No index equals this, so the first sample always triggers a flush, which does nothing on the
    // empty column.
    long long current = std::numeric_limits<long long>::min();
    TrendStore::Time columnEnd = TrendStore::Time::min();   // at or before where the current column ends
    for (std::size_t i = first; i < end; ++i) {
        const TrendSample& sample = store.At(i);
        // Samples come in time order: a column's index is worked out only where one ends.
        if (eachSample || sample.time >= columnEnd) {
            const long long index =
                eachSample ? static_cast<long long>(i)
                           : static_cast<long long>(std::floor((TimeMs(sample.time) - fromMs) / columnMs));
            columnEnd = AtMs(fromMs + static_cast<double>(index + 1) * columnMs);
            if (index != current) {
                column.FlushInto(curves);
                current = index;
            }
        }
        column.Take(sample);
    }
    column.FlushInto(curves);
    for (Curve& curve : curves) {
        // A trailing gap would lift the line after its last point; it is dropped.
        if (!curve.empty() && IsGap(curve.back()))
            curve.pop_back();
    }
    return curves;
}

std::size_t FirstDifference(const Curve& a, const Curve& b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Gaps are compared with IsGap, since NaN == NaN is false.
        const bool same = a[i].timeMs == b[i].timeMs &&
                          (IsGap(a[i]) ? IsGap(b[i]) : !IsGap(b[i]) && a[i].value == b[i].value);
        if (!same)
            return i;
    }
    return common;
}
