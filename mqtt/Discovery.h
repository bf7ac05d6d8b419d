#pragma once
// Home Assistant MQTT discovery: one retained config per entity, so that the module shows up
// with its six sensors and its alarm without any configuration on that side.
//   homeassistant/sensor/ID_<key>/config         voltage_v, current_a, power_w, energy_wh,
//                                                frequency_hz, power_factor
//   homeassistant/binary_sensor/ID_alarm/config  the power alarm
// Each names the state topic, takes its value from the state's JSON object by key (a failed
// read, which has no values, shows as unknown), follows the availability topic and carries the
// same device block, so all seven land on one device.
#include "mqtt/MqttTopics.h"

#include <string>
#include <vector>

constexpr const char* DiscoveryPrefix = "homeassistant";

struct RetainedMessage {
    std::string topic;
    std::string payload;
};

// The configs for the module `id` publishing under `topics`, the sensors first.
std::vector<RetainedMessage> DiscoveryConfigs(const std::string& id, const MqttTopics& topics);
