#pragma once
// What each of the window's six readouts shows after a reading: the window's display decisions
// as a pure function of the reading. Scales from the quantity table, the power precision switch
// at 1000.0 W (the tenths are cut off above it), the Wh/kWh switch at 10000 Wh and the alarm
// colour. Every readout is updated after every good read, whether or not its value changed; a
// readout keeps whatever an update leaves out (the voltage readout its start precision, say).
#include "readings/Quantities.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// Colours are 0x00BBGGRR values, as the module program has always used them.
constexpr uint32_t GaugeColorRed = 0x0000FF;
constexpr uint32_t GaugeColorAqua = 0xFFFF00;   // the readouts' normal digit colour

constexpr uint32_t PowerPrecisionSwitch = 10000;  // raw tenths of a watt
constexpr uint32_t EnergyKiloSwitch = 10000;      // Wh

// One readout's change: a value, and the settings that change with it.
struct ReadoutUpdate {
    double value = 0.0;
    std::optional<int> precision;
    std::optional<std::string> units;
    std::optional<uint32_t> color;
    std::optional<bool> alarm;   // the power: whether its alarm is on (the red digits say so)
};
// In Quantity order; an empty entry leaves its readout alone.
using ReadoutUpdates = std::array<std::optional<ReadoutUpdate>, QuantityCount>;

ReadoutUpdates ReadoutsFor(const MeasurementValues& values);
// After Clear Energy: the energy readout shows 0 Wh; its precision stays as the last reading
// left it, until the next reading sets it.
ReadoutUpdates EnergyClearedReadouts();

// All a readout shows.
struct ReadoutState {
    double value = 0.0;
    int precision = 0;
    std::string units;
    uint32_t color = GaugeColorAqua;
};
// Before anything sets it: the quantity's unit, at the module's full resolution.
ReadoutState StartState(Quantity quantity);
void Apply(const ReadoutUpdate& update, ReadoutState& state);

// Plays an update on a display, in the order the window has always set them: precision, units,
// value, colour. `Display` has SetPrecision, SetUnitsText, SetValue and SetFontColor.
template <class Display>
void ApplyReadout(const ReadoutUpdate& update, Display& display)
{
    if (update.precision)
        display.SetPrecision(*update.precision);
    if (update.units)
        display.SetUnitsText(*update.units);
    display.SetValue(update.value);
    if (update.color)
        display.SetFontColor(*update.color);
}
