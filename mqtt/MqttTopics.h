#pragma once
// The topics one module publishes under, P/ID/...: P the prefix (--mqtt-prefix, default
// "vevozi"), ID the module's name on the broker (--mqtt-id, or derived from its port).
#include <string>

constexpr const char* DefaultTopicPrefix = "vevozi";
constexpr const char* OnlinePayload = "online";
constexpr const char* OfflinePayload = "offline";

struct MqttTopics {
    std::string state;         // one JSON object per read, QoS 1, not retained
    std::string availability;  // "online" (retained) while connected, "offline" as last will
};

MqttTopics TopicsFor(const std::string& prefix, const std::string& id);

// Why `prefix` cannot stand before the topics (empty when it can): one or more levels, no
// wildcards, no empty level, not one of the broker's own "$" topics.
std::string CheckTopicPrefix(const std::string& prefix);
// Why `id` cannot name a module (empty when it can): letters, digits, '_' and '-' only, as
// Home Assistant takes in a discovery topic.
std::string CheckModuleId(const std::string& id);
