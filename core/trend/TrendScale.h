#pragma once
// The value axis' scale as a person would draw it: the curve's range rounded out to a step of
// 1, 2 or 5 times a power of ten, the ends on steps, the finest such scale with no more than
// `maxTicks` ticks; and, on a plot too short to label every tick, labels on every second or
// fourth. Worked out here, in one step, because each range handed to a chart's axis lays its
// labels out again. And the time axis' ticks on round times of the local clock.
#include <vector>

struct AxisScale {
    double low;
    double high;
    double step;
    int Steps() const;
};

// `low` < `high`; `maxTicks` at least 2.
AxisScale NiceScale(double low, double high, int maxTicks);
// How many steps from one labelled tick to the next: the fewest that need no more than
// `maxLabels` labels (at least 2) and keep both ends labelled.
int StepsPerLabel(const AxisScale& scale, int maxLabels);
// The decimals that tell labels `interval` apart, and no more: 200 -> 0, 0.5 -> 1, 0.06 -> 2.
int LabelDecimals(double interval);

// The time axis' ticks in [fromMs, toMs] (ms since the epoch): on whole multiples of the
// coarsest-needed round step (1, 2, 5, 10, 15, 30 s; 1, 2, 5, 10, 15, 30 min; 1, 2, 3, 6, 12 h;
// a day) of the local clock, `utcOffsetMs` ahead of UTC, with no more than `maxTicks` (at
// least 2) ticks. `stepMs` receives the step.
std::vector<double> TimeTicks(double fromMs, double toMs, int maxTicks, double utcOffsetMs, double& stepMs);
