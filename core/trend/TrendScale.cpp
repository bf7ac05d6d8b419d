#include "core/trend/TrendScale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
constexpr std::array<double, 3> RoundSteps{1, 2, 5};
constexpr double PowerOfTen = 10;
// A value a rounding error away from a tick counts as on it.
constexpr double OnTick = 1e-9;
} // namespace

int AxisScale::Steps() const
{
    return static_cast<int>(std::lround((high - low) / step));
}

AxisScale NiceScale(double low, double high, int maxTicks)
{
    // A power of ten at or below the step that would fit exactly: too fine, then coarser.
    double power = std::pow(PowerOfTen, std::floor(std::log10((high - low) / maxTicks)));
    for (;; power *= PowerOfTen) {
        for (const double round : RoundSteps) {
            const double step = round * power;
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
        if (steps % every == 0 && steps / every + 1 <= maxLabels)
            return every;
    }
    return steps > 0 ? steps : 1;
}

int LabelDecimals(double interval)
{
    return std::max(0, static_cast<int>(std::ceil(-std::log10(interval) - OnTick)));
}
