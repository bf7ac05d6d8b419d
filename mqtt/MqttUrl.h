#pragma once
// Where the broker is: "mqtt://host[:port]" (plain MQTT over TCP) or "mqtts://host[:port]" (over
// TLS), as given to --mqtt. The host is a name, an IPv4 address or an IPv6 address in brackets
// ("mqtt://[::1]:1883").
#include <cstdint>
#include <string>

constexpr uint16_t DefaultMqttPort = 1883;
constexpr uint16_t DefaultMqttTlsPort = 8883;

struct MqttUrl {
    std::string host;
    uint16_t port = DefaultMqttPort;
    bool tls = false;   // mqtts://: the broker's certificate checked, its name too
};

struct ParsedMqttUrl {
    MqttUrl url;
    std::string error;  // what is wrong with the text; empty when it is a good URL
};

ParsedMqttUrl ParseMqttUrl(const std::string& text);
// "mqtt://host:port" or "mqtts://host:port", IPv6 hosts in brackets again: for messages.
std::string FormatMqttUrl(const MqttUrl& url);
