/*
 * Formats a time point as UTC ISO 8601 text with milliseconds: strftime writes up to the seconds
 * and snprintf adds the fraction.
 */
#include "platform/IsoTime.h"

#include <cstdio>
#include <ctime>

std::string FormatIsoTimestamp(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(when.time_since_epoch());
    // Whole seconds rounded down, also before 1970, so that the milliseconds stay 0..999.
    const auto seconds = floor<std::chrono::seconds>(sinceEpoch);
    // At -1 ms since 1970, seconds is -1 s and millis 999, giving 1969-12-31T23:59:59.999Z.
    const auto millis = (sinceEpoch - seconds).count();
    const std::time_t t = static_cast<std::time_t>(seconds.count());
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%03lldZ", static_cast<long long>(millis));
    return text;
}
