/*
 * Builds one JSON object per reading by joining strings: numbers go in unquoted as FixedValues
 * gives them, and all text passes through JsonString. An answered reading carries its values and
 * alarm; a failed one carries only error and error_kind, and a module's address and name follow
 * the time.
 */
#include "readings/ReadingJson.h"

#include "platform/IsoTime.h"
#include "readings/FixedUnits.h"

#include <cstdio>

namespace {
constexpr unsigned char FirstPrintable = 0x20;
constexpr const char* TimeKey = "time";
constexpr const char* AlarmKey = "alarm";
constexpr const char* ErrorKey = "error";
constexpr const char* ErrorKindKey = "error_kind";

std::string Member(const char* key, const std::string& jsonValue)
{
    return JsonString(key) + ':' + jsonValue;
}
} // namespace

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < FirstPrintable) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string FormatReadingJson(const Reading& reading)
{
    std::string json = "{" + Member(TimeKey, JsonString(FormatIsoTimestamp(reading.time)));
    if (reading.module) {
        json += ',' + Member(AddressField, std::to_string(reading.module->address));
        // A module without a name has no "name" key at all.
        if (!reading.module->name.empty())
            json += ',' + Member(ModuleNameField, JsonString(reading.module->name));
    }
    if (reading.values) {
        for (const FixedValue& v : FixedValues(*reading.values))
            json += ',' + Member(v.name, v.number);
        // The alarm is a bare true or false, not a string.
        json += ',' + Member(AlarmKey, AlarmWord(*reading.values));
    } else {
        json += ',' + Member(ErrorKey, JsonString(reading.error));
        json += ',' + Member(ErrorKindKey, JsonString(ErrorKindName(reading.errorKind)));
    }
    return json + '}';
}
