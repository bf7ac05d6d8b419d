#include "app/trend/TrendScale.h"

#include <cmath>

namespace {
// 1, 2, 5 or 10 times the power of ten at or below `x`: the nearest (`roundUp` false) or the
// next at or above `x`.
double NiceNumber(double x, bool roundUp)
{
    const double power = std::pow(10.0, std::floor(std::log10(x)));
    const double fraction = x / power;
    double nice = 10;
    if (roundUp)
        nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
    else
        nice = fraction < 1.5 ? 1 : fraction < 3 ? 2 : fraction < 7 ? 5 : 10;
    return nice * power;
}
} // namespace

AxisScale NiceScale(double low, double high, int ticks)
{
    const double step = NiceNumber(NiceNumber(high - low, true) / (ticks - 1), false);
    const double first = std::floor(low / step);
    const double last = std::ceil(high / step);
    return {first * step, last * step, static_cast<int>(last - first) + 1};
}
