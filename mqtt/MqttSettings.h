#pragma once
// The reader's MQTT options as given on its command line, and the checks that need all of
// them. The option table of the program applies each one with the setters below.
#include "mqtt/MqttPublisher.h"

#include <cstddef>
#include <string>

struct MqttSettings {
    std::string url;            // --mqtt; empty: no publishing
    std::string id;             // --mqtt-id; empty: derived from the port
    std::string prefix = DefaultTopicPrefix;   // --mqtt-prefix
    std::string user;           // --mqtt-user
    std::string passwordFile;   // --mqtt-password-file
    TlsFiles tls;               // --mqtt-cafile, --mqtt-cert, --mqtt-key
    std::size_t queueCapacity = DefaultMqttQueue;   // --mqtt-queue
    bool discovery = true;      // --no-discovery turns it off
    bool anyGiven = false;      // any MQTT option at all, for the check that --mqtt is there

    bool Enabled() const { return !url.empty(); }
};

// Each takes the option's value; false when it is not acceptable as it stands.
bool SetMqttUrl(const std::string& value, MqttSettings& s);
bool SetMqttId(const std::string& value, MqttSettings& s);
bool SetMqttPrefix(const std::string& value, MqttSettings& s);
bool SetMqttUser(const std::string& value, MqttSettings& s);
bool SetMqttPasswordFile(const std::string& value, MqttSettings& s);
bool SetMqttCaFile(const std::string& value, MqttSettings& s);
bool SetMqttCertFile(const std::string& value, MqttSettings& s);
bool SetMqttKeyFile(const std::string& value, MqttSettings& s);
bool SetMqttQueue(const std::string& value, MqttSettings& s);
bool SetNoDiscovery(MqttSettings& s);

// What is wrong with the options taken together, one line; empty when nothing is.
std::string CheckMqttSettings(const MqttSettings& s);
