#include "readings/ReadingLineProtocol.h"

#include "modbus/ModbusProtocol.h"
#include "readings/FixedUnits.h"

namespace {
constexpr const char* ValuesMeasurement = "vevozi";
constexpr const char* FailureMeasurement = "vevozi_failure";
constexpr const char* KindTag = "kind";
constexpr const char* ErrorField = "error";
constexpr const char* AlarmField = "alarm";
constexpr const char* PortTag = "port";
constexpr unsigned char FirstPrintable = 0x20;
constexpr unsigned char Delete = 0x7F;

std::string Tag(const char* key, const std::string& value)
{
    return "," + LineProtocolKey(key) + "=" + LineProtocolKey(value);
}

// A string field's value: in double quotes, with those and backslashes escaped.
std::string StringValue(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// The module's tags, in the order InfluxDB keeps them (by key), with `kind` among them.
std::string Tags(const Reading& reading, const std::string& port, const char* kind)
{
    const BusModule module = reading.module.value_or(BusModule{modbus::RequestAddress, {}, {}});
    std::string tags = Tag(AddressField, std::to_string(module.address));
    if (kind != nullptr)
        tags += Tag(KindTag, kind);
    if (!module.name.empty())
        tags += Tag(ModuleNameField, module.name);
    return tags + Tag(PortTag, port);
}

// voltage_v=230.1,...,energy_wh=10000i,...,alarm=false
std::string ValueFields(const MeasurementValues& values)
{
    std::string fields;
    const auto fixed = FixedValues(values);
    for (const QuantityRow& row : Quantities) {
        const FixedValue& value = fixed[static_cast<std::size_t>(row.quantity)];
        // A quantity counted in whole units is an integer field; the others are floats.
        fields += LineProtocolKey(value.name) + "=" + value.number + (row.decimals == 0 ? "i," : ",");
    }
    return fields + AlarmField + "=" + AlarmWord(values);
}

// The reading's time to the millisecond, as the other formats give it, in nanoseconds.
std::string Nanoseconds(std::chrono::system_clock::time_point time)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    return std::to_string(ms.count()) + "000000";
}
} // namespace

std::string LineProtocolKey(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ',' || c == '=' || c == ' ')
            escaped += '\\';
        escaped += u < FirstPrintable || u == Delete || c == '\\' ? '?' : c;
    }
    return escaped;
}

std::string FormatReadingLineProtocol(const Reading& reading, const std::string& port)
{
    const std::string time = " " + Nanoseconds(reading.time) + "\n";
    if (reading.values)
        return ValuesMeasurement + Tags(reading, port, nullptr) + " " + ValueFields(*reading.values) + time;
    return FailureMeasurement + Tags(reading, port, ErrorKindName(reading.errorKind)) + " " + ErrorField + "=" +
           StringValue(reading.error) + time;
}
