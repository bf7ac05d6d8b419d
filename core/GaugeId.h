#pragma once
// The six readouts of the main window, in the order the window binds them.
#include "display/IGauge.h"

#include <array>
#include <cstddef>

enum class GaugeId : std::size_t { Voltage, Current, Power, Energy, Frequency, PowerFactor };
constexpr std::size_t GaugeCount = 6;

using Gauges = std::array<IGauge*, GaugeCount>;

inline IGauge& GaugeOf(const Gauges& gauges, GaugeId id)
{
    return *gauges[static_cast<std::size_t>(id)];
}

// What each readout shows before anything sets it.
struct GaugeDefaults {
    const char* caption;
    const char* units;
    int precision;
};
constexpr std::array<GaugeDefaults, GaugeCount> GaugeStartSettings{{
    {"Voltage", "V", 1},
    {"Current", "A", 3},
    {"Power", "W", 1},
    {"Energy", "Wh", 0},
    {"Frequency", "Hz", 1},
    {"Power Factor", "", 2},
}};
