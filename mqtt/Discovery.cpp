/*
 * Builds one retained Home Assistant discovery message per entity of a module: each row of the
 * quantities table becomes a sensor, and the alarm is added last. Every payload is a JSON object
 * written in key order. Besides the entity's own fields, each payload carries the same
 * availability list, device block and origin, so the entities group on one device.
 */
#include "mqtt/Discovery.h"

#include "Version.h"
#include "readings/Quantities.h"

#include <nlohmann/json.hpp>

namespace {
using Json = nlohmann::ordered_json;   // the keys in the order written, for a reader of the broker

constexpr const char* DeviceModel = "AC energy-meter module";
constexpr const char* DeviceMaker = "MERIDOX";
constexpr const char* OriginName = "vevozi";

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
    // An empty unit string in the table becomes nullptr, so Config writes no unit_of_measurement
    // for that sensor.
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

// A failed read has no values: "None" makes Home Assistant show unknown instead of an error.
std::string ValueTemplate(const Entity& e)
{
    const std::string value = std::string("value_json.") + e.key;
    const std::string shown = IsBinary(e) ? "('ON' if " + value + " else 'OFF')" : value;
    // For key voltage_v this gives {{ value_json.voltage_v if value_json.voltage_v is defined else
    // None }}; the alarm's truth value is first turned into 'ON' or 'OFF'.
    return "{{ " + shown + " if " + value + " is defined else None }}";
}

Json Device(const ModuleLayout& module)
{
    // The identifier depends only on module.id, so the configs of one module name the same device
    // and those of other modules do not.
    Json device{{"identifiers", {"vevozi_" + module.id}},
                {"name", module.name},
                {"manufacturer", DeviceMaker},
                {"model", DeviceModel},
                {"sw_version", std::string("vevozi-read ") + VevoziVersion}};
    if (!module.suggestedArea.empty())
        device["suggested_area"] = module.suggestedArea;
    return device;
}

Json Availability(const ModuleLayout& module)
{
    Json list = Json::array();
    for (const std::string& topic : module.availability)
        list.push_back({{"topic", topic}, {"payload_available", OnlinePayload}, {"payload_not_available", OfflinePayload}});
    return list;
}

std::string Config(const Entity& e, const ModuleLayout& module)
{
    // The module id plus the key, e.g. ID_voltage_v, serves as the unique id. It also appears in
    // the suggested entity id after the component, and in the discovery topic.
    const std::string uniqueId = module.id + "_" + e.key;
    Json config{{"name", e.name},
                {"unique_id", uniqueId},
                {"default_entity_id", std::string(e.component) + "." + uniqueId},
                {"state_topic", module.topics.state},
                {"value_template", ValueTemplate(e)},
                {"device_class", e.deviceClass}};
    if (e.unit)
        config["unit_of_measurement"] = e.unit;
    if (e.stateClass)
        config["state_class"] = e.stateClass;
    config["availability"] = Availability(module);
    // With mode all, the entity counts as available only while every listed topic carries the
    // online payload.
    config["availability_mode"] = "all";
    config["device"] = Device(module);
    config["origin"] = {{"name", OriginName}, {"sw_version", VevoziVersion}, {"support_url", VevoziHomepage}};
    return config.dump();
}
} // namespace

std::vector<RetainedMessage> DiscoveryConfigs(const ModuleLayout& module)
{
    std::vector<RetainedMessage> configs;
    for (const Entity& e : Entities()) {
        // E.g. homeassistant/binary_sensor/ID_alarm/config for the alarm.
        const std::string topic =
            std::string(DiscoveryPrefix) + "/" + e.component + "/" + module.id + "_" + e.key + "/config";
        configs.push_back({topic, Config(e, module)});
    }
    return configs;
}
