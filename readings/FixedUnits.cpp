#include "readings/FixedUnits.h"

#include <cstdio>
#include <ctime>

namespace {
// Decimals of each raw count, as the module counts them.
constexpr int VoltageDecimals = 1;
constexpr int CurrentDecimals = 3;
constexpr int PowerDecimals = 1;
constexpr int EnergyDecimals = 0;
constexpr int FrequencyDecimals = 1;
constexpr int PowerFactorDecimals = 2;
constexpr int FirstValueField = 1;   // after "time"
} // namespace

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

std::array<FixedValue, FixedValueCount> FixedValues(const MeasurementValues& v)
{
    const auto& names = ReadingFieldNames;
    return {{
        {names[FirstValueField + 0], FixedDecimal(v.voltage, VoltageDecimals)},
        {names[FirstValueField + 1], FixedDecimal(v.current, CurrentDecimals)},
        {names[FirstValueField + 2], FixedDecimal(v.power, PowerDecimals)},
        {names[FirstValueField + 3], FixedDecimal(v.energy, EnergyDecimals)},
        {names[FirstValueField + 4], FixedDecimal(v.frequency, FrequencyDecimals)},
        {names[FirstValueField + 5], FixedDecimal(v.powerFactor, PowerFactorDecimals)},
    }};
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
