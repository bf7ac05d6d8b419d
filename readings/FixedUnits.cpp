/*
 * Turns raw integer counts into decimal text and builds the field names and values every machine
 * format shares, walking Quantities in table order.
 */
#include "readings/FixedUnits.h"

#include <cstdio>

std::string FixedDecimal(uint64_t raw, int decimals)
{
    uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    char text[32];
    // With no decimals the count is printed whole; otherwise whole part, a dot, then the remainder
    // zero-padded to `decimals` digits: (1234, 3) gives "1.234", (5, 3) gives "0.005".
    if (decimals == 0)
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(raw));
    else
        std::snprintf(text, sizeof text, "%llu.%0*llu", static_cast<unsigned long long>(raw / scale),
                      decimals, static_cast<unsigned long long>(raw % scale));
    return text;
}

std::array<const char*, ReadingFieldCount> ReadingFieldNames()
{
    std::array<const char*, ReadingFieldCount> names{};
    std::size_t n = 0;
    // Time first, then each quantity in table order, then the three trailing fields, which fills
    // exactly ReadingFieldCount slots.
    names[n++] = "time";
    for (const QuantityRow& row : Quantities)
        names[n++] = row.key;
    names[n++] = "alarm";
    names[n++] = "error";
    names[n++] = "error_kind";
    return names;
}

std::array<FixedValue, QuantityCount> FixedValues(const MeasurementValues& v)
{
    std::array<FixedValue, QuantityCount> fixed;
    for (const QuantityRow& row : Quantities)
        fixed[static_cast<std::size_t>(row.quantity)] = {row.key, FixedDecimal(CountsOf(v, row.quantity), row.decimals)};
    return fixed;
}

std::string WithUnit(const FixedValue& value, Quantity quantity)
{
    const char* unit = RowOf(quantity).unit;
    // An empty unit, as for the power factor, leaves the number alone.
    return *unit ? value.number + " " + unit : value.number;
}

const char* AlarmWord(const MeasurementValues& values)
{
    return values.AlarmOn() ? "true" : "false";
}
