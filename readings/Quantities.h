#pragma once
// The six quantities the module measures, described once. Every consumer reads this table: the
// machine formats (keys, fixed decimals), the window's readouts (captions, units, start
// precision), the trend (units, scale) and the dashboards' discovery (classes). A new quantity
// is a new row here and a new field of MeasurementValues.
#include "modbus/MeasurementRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>

// In the order the window binds its readouts and the formats write their columns.
enum class Quantity : std::size_t { Voltage, Current, Power, Energy, Frequency, PowerFactor };
constexpr std::size_t QuantityCount = 6;

struct QuantityRow {
    Quantity quantity;
    const char* key;           // CSV column, JSON key and MQTT state key: "voltage_v"
    const char* caption;       // the window's label: "Voltage"
    const char* unit;          // the fixed unit: "V"; empty for the power factor
    int decimals;              // a raw count is 10^-decimals of the unit (0.1 V: 1)
    const char* entityName;    // the dashboard's name for it: "Voltage"
    const char* deviceClass;   // Home Assistant's device class
    const char* stateClass;    // Home Assistant's state class
};

// The energy counter only grows; a cleared one starts a new cycle.
constexpr const char* StateClassMeasurement = "measurement";
constexpr const char* StateClassTotalIncreasing = "total_increasing";

constexpr std::array<QuantityRow, QuantityCount> Quantities{{
    {Quantity::Voltage, "voltage_v", "Voltage", "V", 1, "Voltage", "voltage", StateClassMeasurement},
    {Quantity::Current, "current_a", "Current", "A", 3, "Current", "current", StateClassMeasurement},
    {Quantity::Power, "power_w", "Power", "W", 1, "Power", "power", StateClassMeasurement},
    {Quantity::Energy, "energy_wh", "Energy", "Wh", 0, "Energy", "energy", StateClassTotalIncreasing},
    {Quantity::Frequency, "frequency_hz", "Frequency", "Hz", 1, "Frequency", "frequency",
     StateClassMeasurement},
    {Quantity::PowerFactor, "power_factor", "Power Factor", "", 2, "Power factor", "power_factor",
     StateClassMeasurement},
}};

constexpr const QuantityRow& RowOf(Quantity quantity)
{
    return Quantities[static_cast<std::size_t>(quantity)];
}

// Raw counts in one unit: 10 for a quantity counted in tenths.
constexpr uint32_t CountsPerUnit(const QuantityRow& row)
{
    uint32_t counts = 1;
    for (int i = 0; i < row.decimals; ++i)
        counts *= 10;
    return counts;
}

// The quantity's raw count in a reading.
uint32_t CountsOf(const MeasurementValues& values, Quantity quantity);
// The quantity in its unit: (voltage 2301) -> 230.1.
double InUnits(const MeasurementValues& values, Quantity quantity);

namespace quantities_detail {
constexpr bool RowsInOrder()
{
    for (std::size_t i = 0; i < QuantityCount; ++i)
        if (static_cast<std::size_t>(Quantities[i].quantity) != i)
            return false;
    return true;
}
} // namespace quantities_detail
static_assert(quantities_detail::RowsInOrder());
