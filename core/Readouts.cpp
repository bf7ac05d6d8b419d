/*
 * Builds each readout's update from a reading. Every quantity first gets its value in units from
 * the quantity table, then power and energy are replaced by entries that also carry precision,
 * units and colour. Apply folds an update into a readout's state, keeping whatever fields the
 * update leaves empty.
 */
#include "core/Readouts.h"

namespace {
constexpr const char* WattHours = "Wh";
constexpr const char* KiloWattHours = "kWh";
constexpr double WattHoursPerKilo = 1000.0;
constexpr int KiloWattHourDecimals = 2;

ReadoutUpdate Power(const MeasurementValues& v)
{
    ReadoutUpdate power;
    if (v.power < PowerPrecisionSwitch) {
        power.precision = RowOf(Quantity::Power).decimals;
        power.value = InUnits(v, Quantity::Power);
    } else {
        // Above 999.9 W the tenths are cut off, not rounded.
        power.precision = 0;
        // Integer division by the counts per unit drops the remainder before the conversion to
        // double.
        power.value = static_cast<double>(v.power / CountsPerUnit(RowOf(Quantity::Power)));
    }
    power.color = v.AlarmOn() ? GaugeColorRed : GaugeColorAqua;
    power.alarm = v.AlarmOn();
    return power;
}

ReadoutUpdate Energy(const MeasurementValues& v)
{
    ReadoutUpdate energy;
    if (v.energy < EnergyKiloSwitch) {
        energy.precision = RowOf(Quantity::Energy).decimals;
        energy.units = WattHours;
        energy.value = InUnits(v, Quantity::Energy);
    } else {
        energy.precision = KiloWattHourDecimals;
        energy.units = KiloWattHours;
        energy.value = v.energy / WattHoursPerKilo;
    }
    return energy;
}
} // namespace

ReadoutUpdates ReadoutsFor(const MeasurementValues& v)
{
    ReadoutUpdates updates;
    for (const QuantityRow& row : Quantities)
        updates[static_cast<std::size_t>(row.quantity)] = ReadoutUpdate{InUnits(v, row.quantity), {}, {}, {}, {}};
    updates[static_cast<std::size_t>(Quantity::Power)] = Power(v);
    updates[static_cast<std::size_t>(Quantity::Energy)] = Energy(v);
    return updates;
}

ReadoutUpdates EnergyClearedReadouts()
{
    ReadoutUpdates updates;
    // Only the energy readout gets an entry, so the other readouts are left alone. Its precision
    // is left unset, so it stays as last set.
    updates[static_cast<std::size_t>(Quantity::Energy)] = ReadoutUpdate{0.0, {}, WattHours, {}, {}};
    return updates;
}

ReadoutState StartState(Quantity quantity)
{
    const QuantityRow& row = RowOf(quantity);
    return ReadoutState{0.0, row.decimals, row.unit, GaugeColorAqua};
}

void Apply(const ReadoutUpdate& update, ReadoutState& state)
{
    state.precision = update.precision.value_or(state.precision);
    state.units = update.units.value_or(state.units);
    state.value = update.value;
    state.color = update.color.value_or(state.color);
}
