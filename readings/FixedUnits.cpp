#include "readings/FixedUnits.h"

#include <cstdio>
#include <ctime>

std::string FixedDecimal(uint64_t raw, int decimals)
{
    uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    char text[32];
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

const char* AlarmWord(const MeasurementValues& values)
{
    return values.AlarmOn() ? "true" : "false";
}

std::string FormatIsoTimestamp(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(when.time_since_epoch());
    // Whole seconds rounded down, also before 1970, so that the milliseconds stay 0..999.
    const auto seconds = floor<std::chrono::seconds>(sinceEpoch);
    const auto millis = (sinceEpoch - seconds).count();
    const std::time_t t = static_cast<std::time_t>(seconds.count());
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%03lldZ", static_cast<long long>(millis));
    return text;
}
