/*
 * Picks a quantity's raw count out of MeasurementValues and scales it by its row's decimals to a
 * double in the unit.
 */
#include "readings/Quantities.h"

uint32_t CountsOf(const MeasurementValues& v, Quantity quantity)
{
    switch (quantity) {
    case Quantity::Voltage:
        return v.voltage;
    case Quantity::Current:
        return v.current;
    case Quantity::Power:
        return v.power;
    case Quantity::Energy:
        return v.energy;
    case Quantity::Frequency:
        return v.frequency;
    case Quantity::PowerFactor:
        return v.powerFactor;
    }
    // Reached only by a value outside the enum, which yields 0.
    return 0;
}

double InUnits(const MeasurementValues& values, Quantity quantity)
{
    // Voltage 2301 counts divided by 10 gives 230.1.
    return static_cast<double>(CountsOf(values, quantity)) / CountsPerUnit(RowOf(quantity));
}
