/*
 * Picks axis scales and ticks for the trend plot. NiceScale widens a value range to multiples of a
 * 1, 2 or 5 step, StepsPerLabel thins the labels to divide the steps evenly, LabelDecimals sizes
 * the decimals, and TimeTicks chooses a clock step from a fixed list.
 */
#include "core/trend/TrendScale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
constexpr std::array<double, 3> RoundSteps{1, 2, 5};
constexpr double PowerOfTen = 10;
// A value a rounding error away from a tick counts as on it.
constexpr double OnTick = 1e-9;

constexpr double SecondMs = 1000;
constexpr double MinuteMs = 60 * SecondMs;
constexpr double HourMs = 60 * MinuteMs;
constexpr std::array<double, 18> TimeSteps{
    SecondMs,      2 * SecondMs,  5 * SecondMs,  10 * SecondMs, 15 * SecondMs, 30 * SecondMs,
    MinuteMs,      2 * MinuteMs,  5 * MinuteMs,  10 * MinuteMs, 15 * MinuteMs, 30 * MinuteMs,
    HourMs,        2 * HourMs,    3 * HourMs,    6 * HourMs,    12 * HourMs,   24 * HourMs,
};
} // namespace

int AxisScale::Steps() const
{
    // Rounded, as (high - low) / step can land a rounding error off a whole number.
    return static_cast<int>(std::lround((high - low) / step));
}

AxisScale NiceScale(double low, double high, int maxTicks)
{
    // A power of ten at or below the step that would fit exactly: too fine, then coarser.
    double power = std::pow(PowerOfTen, std::floor(std::log10((high - low) / maxTicks)));
    for (;; power *= PowerOfTen) {
        for (const double round : RoundSteps) {
            const double step = round * power;
            // For low 0, high 7 and maxTicks 5 the power is 1: step 1 needs 8 ticks, while step 2
            // covers 0 to 8 in 5 ticks and is returned. OnTick keeps 0.3 / 0.1, which is just
            // under 3, on tick 3.
            const double first = std::floor(low / step + OnTick);
            const double last = std::ceil(high / step - OnTick);
            if (last - first + 1 <= maxTicks)
                return {first * step, last * step, step};
        }
    }
}

int StepsPerLabel(const AxisScale& scale, int maxLabels)
{
    const int steps = scale.Steps();
    for (int every = 1; every < steps; ++every) {
        // Picks the smallest divisor that fits: 4 steps with at most 3 labels give every 2.
        // Otherwise only both ends get labels.
        if (steps % every == 0 && steps / every + 1 <= maxLabels)
            return every;
    }
    return steps > 0 ? steps : 1;
}

int LabelDecimals(double interval)
{
    // An interval of 0.1 gives 1 decimal and an interval of 10 gives 0.
    return std::max(0, static_cast<int>(std::ceil(-std::log10(interval) - OnTick)));
}

std::vector<double> TimeTicks(double fromMs, double toMs, int maxTicks, double utcOffsetMs, double& stepMs)
{
    // Ticks fall on multiples of the step in local time, the offset added and then taken off
    // again. Ten minutes starting on a boundary with maxTicks 6 get a 2 min step and 6 ticks; when
    // no step fits, 24 h is used.
    const auto firstOn = [&](double step) { return std::ceil((fromMs + utcOffsetMs) / step) * step - utcOffsetMs; };
    stepMs = TimeSteps.back();
    for (const double step : TimeSteps) {
        if (std::floor((toMs - firstOn(step)) / step) + 1 <= maxTicks) {
            stepMs = step;
            break;
        }
    }
    std::vector<double> ticks;
    for (double at = firstOn(stepMs); at <= toMs; at += stepMs)
        ticks.push_back(at);
    return ticks;
}
