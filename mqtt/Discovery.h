#pragma once
// Home Assistant MQTT discovery: one retained config per entity, so that each module shows up
// as a device with its six sensors and its alarm without any configuration on that side.
//   homeassistant/sensor/ID_<key>/config         voltage_v, current_a, power_w, energy_wh,
//                                                frequency_hz, power_factor
//   homeassistant/binary_sensor/ID_alarm/config  the power alarm
// Each names the state topic, takes its value from the state's JSON object by key (a failed
// read, which has no values, shows as unknown), follows every availability topic of its module
// (all must say "online"), suggests its entity id ("sensor.ID_voltage_v"), and carries the same
// device block (the module's name and suggested area) and the origin (vevozi and its version),
// so all seven land on one device. The sensors come from the table of quantities.
#include "mqtt/ModuleLayout.h"

#include <string>
#include <vector>

constexpr const char* DiscoveryPrefix = "homeassistant";

struct RetainedMessage {
    std::string topic;
    std::string payload;
};

// The configs for one module, the sensors first.
std::vector<RetainedMessage> DiscoveryConfigs(const ModuleLayout& module);
