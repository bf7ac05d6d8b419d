#pragma once
// Each quantity in one fixed unit at the module's full resolution, never switching units:
// voltage V (0.1), current A (0.001), power W (0.1), energy Wh (whole), frequency Hz (0.1),
// power factor (0.01). Made from the raw counts by integer arithmetic, so no value is ever
// rounded on its way out. Shared by the reader, the window's recording and the MQTT payloads.
#include "modbus/MeasurementRecord.h"
#include "readings/Quantities.h"

#include <array>
#include <string>

// The names, in column order, of the fields every machine format carries: the time, each
// quantity's key, the alarm, the error in words and its kind (ErrorKindName).
constexpr std::size_t ReadingFieldCount = QuantityCount + 4;
// The fields that name a module on a bus, after the time; not there for the one module on the
// line.
constexpr const char* AddressField = "address";
constexpr const char* ModuleNameField = "name";
std::array<const char*, ReadingFieldCount> ReadingFieldNames();

// One measured quantity: its field name and its value as a decimal number, e.g. "230.1".
struct FixedValue {
    const char* name;
    std::string number;
};

// The six quantities in column order.
std::array<FixedValue, QuantityCount> FixedValues(const MeasurementValues& values);
// A quantity's value with its unit: "230.1 V", "0.99" (the power factor has none).
std::string WithUnit(const FixedValue& value, Quantity quantity);
// `raw` counts of 10^-decimals units as a decimal number: (2301, 1) -> "230.1".
std::string FixedDecimal(uint64_t raw, int decimals);
// "true" or "false".
const char* AlarmWord(const MeasurementValues& values);
