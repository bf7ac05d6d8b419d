#pragma once
// The topics one module publishes under, P/ID/...: P the prefix (--mqtt-prefix, default
// "vevozi"), ID the module's name on the broker (--mqtt-id, or derived from its port).
#include <cstddef>
#include <string>

constexpr const char* DefaultTopicPrefix = "vevozi";
constexpr const char* OnlinePayload = "online";
constexpr const char* OfflinePayload = "offline";

struct MqttTopics {
    std::string state;         // one JSON object per read, QoS 1, not retained
    std::string availability;  // "online" (retained) while connected, "offline" as last will
    std::string owner;         // the marker of the reader that holds the id (IdClaim.h), retained
};

MqttTopics TopicsFor(const std::string& prefix, const std::string& id);

// The longest string MQTT carries (a topic, a user name, a client id): 65535 bytes.
constexpr std::size_t MaxMqttString = 65535;

// Why `prefix` cannot stand before the topics (empty when it can): one or more levels, no
// wildcards, no empty level, not one of the broker's own "$" topics, UTF-8 as MQTT takes it
// (no control characters), within MQTT's length.
std::string CheckTopicPrefix(const std::string& prefix);
// Why `text` cannot go to the broker as a string (a user name): not UTF-8 as MQTT takes it,
// or longer than MQTT's strings are. Empty when it can.
std::string CheckMqttString(const std::string& text);
