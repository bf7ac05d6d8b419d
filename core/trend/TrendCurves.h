#pragma once
// The trend's six curves as drawn over a stretch of time: at most two points (the lowest and the
// highest reading) per column of the plot, in time order, so that a day of readings draws as
// fast as a few minutes. A failed read or a stop lifts the line: where a column begins or ends
// with one, and at every one once the columns are finer than the reads. One sample on each
// side of the stretch is taken along, so the line runs to the plot's edges.
#include "core/trend/TrendStore.h"
#include "readings/Quantities.h"

#include <array>
#include <vector>

struct CurvePoint {
    double timeMs;   // since the epoch
    double value;    // NaN: the line lifts here
};
using Curve = std::vector<CurvePoint>;
// In Quantity order, each in its fixed unit (never kWh: a curve keeps one scale).
using TrendCurveSet = std::array<Curve, QuantityCount>;

TrendCurveSet MakeTrendCurves(const TrendStore& store, TrendStore::Time from, TrendStore::Time to,
                              std::size_t columns);

inline bool IsGap(const CurvePoint& point)
{
    return point.value != point.value;
}

// The first index at which two curves differ (a gap equals a gap at the same time), or the
// shorter one's size when one begins the other: a redraw need only paint from there on.
std::size_t FirstDifference(const Curve& a, const Curve& b);
