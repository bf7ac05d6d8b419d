#pragma once
// The value axis' range rounded out to a scale a person would draw: a tick every 1, 2 or 5
// times a power of ten, about the ticks asked for, the ends on ticks. Worked out here, in one
// step, because each range handed to a chart's axis lays its labels out again.
struct AxisScale {
    double low;
    double high;
    int ticks;   // ends included
};

// `low` < `high`; `ticks` at least 2.
AxisScale NiceScale(double low, double high, int ticks);
