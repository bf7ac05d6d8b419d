#include "mqtt/Discovery.h"

#include "Version.h"
#include "readings/Quantities.h"
#include "readings/ReadingJson.h"

namespace {
constexpr const char* DeviceModel = "AC energy-meter module";
constexpr const char* DeviceMaker = "MERIDOX";

struct Entity {
    const char* component;    // "sensor" or "binary_sensor"
    const char* key;          // the key in the state object
    const char* name;
    const char* deviceClass;
    const char* unit;         // nullptr: none (power factor, alarm)
    const char* stateClass;   // nullptr: none (alarm)
};

constexpr Entity AlarmEntity{"binary_sensor", "alarm", "Power alarm", "problem", nullptr, nullptr};

// A sensor for each quantity, then the alarm: in the order of the state object's keys.
std::vector<Entity> Entities()
{
    std::vector<Entity> entities;
    for (const QuantityRow& row : Quantities)
        entities.push_back({"sensor", row.key, row.entityName, row.deviceClass, *row.unit ? row.unit : nullptr,
                            row.stateClass});
    entities.push_back(AlarmEntity);
    return entities;
}

bool IsBinary(const Entity& e)
{
    return std::string(e.component) == "binary_sensor";
}

std::string Member(const char* key, const std::string& jsonValue)
{
    return JsonString(key) + ':' + jsonValue;
}

// A failed read has no values: "None" makes Home Assistant show unknown instead of an error.
std::string ValueTemplate(const Entity& e)
{
    const std::string value = std::string("value_json.") + e.key;
    const std::string shown = IsBinary(e) ? "('ON' if " + value + " else 'OFF')" : value;
    return "{{ " + shown + " if " + value + " is defined else None }}";
}

std::string DeviceBlock(const std::string& id)
{
    return "{" + Member("identifiers", "[" + JsonString("vevozi_" + id) + "]") + "," +
           Member("name", JsonString(id)) + "," + Member("manufacturer", JsonString(DeviceMaker)) + "," +
           Member("model", JsonString(DeviceModel)) + "," +
           Member("sw_version", JsonString(std::string("vevozi-read ") + VevoziVersion)) + "}";
}

std::string Config(const Entity& e, const std::string& id, const MqttTopics& topics)
{
    const std::string uniqueId = id + "_" + e.key;
    std::string json = "{" + Member("name", JsonString(e.name)) + "," + Member("unique_id", JsonString(uniqueId)) +
                       "," + Member("object_id", JsonString(uniqueId)) + "," +
                       Member("state_topic", JsonString(topics.state)) + "," +
                       Member("value_template", JsonString(ValueTemplate(e))) + "," +
                       Member("device_class", JsonString(e.deviceClass));
    if (e.unit)
        json += "," + Member("unit_of_measurement", JsonString(e.unit));
    if (e.stateClass)
        json += "," + Member("state_class", JsonString(e.stateClass));
    json += "," + Member("availability_topic", JsonString(topics.availability)) + "," +
            Member("payload_available", JsonString(OnlinePayload)) + "," +
            Member("payload_not_available", JsonString(OfflinePayload)) + "," + Member("device", DeviceBlock(id));
    return json + "}";
}
} // namespace

std::vector<RetainedMessage> DiscoveryConfigs(const std::string& id, const MqttTopics& topics)
{
    std::vector<RetainedMessage> configs;
    for (const Entity& e : Entities()) {
        const std::string topic = std::string(DiscoveryPrefix) + "/" + e.component + "/" + id + "_" + e.key + "/config";
        configs.push_back({topic, Config(e, id, topics)});
    }
    return configs;
}
