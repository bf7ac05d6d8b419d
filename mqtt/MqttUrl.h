#pragma once
// Where the broker is: "mqtt://host[:port]", as given to --mqtt. Only plain MQTT over TCP; the
// host is a name, an IPv4 address or an IPv6 address in brackets ("mqtt://[::1]:1883").
#include <cstdint>
#include <string>

constexpr uint16_t DefaultMqttPort = 1883;

struct MqttUrl {
    std::string host;
    uint16_t port = DefaultMqttPort;
};

struct ParsedMqttUrl {
    MqttUrl url;
    std::string error;  // what is wrong with the text; empty when it is a good URL
};

ParsedMqttUrl ParseMqttUrl(const std::string& text);
// "mqtt://host:port", IPv6 hosts in brackets again: for messages.
std::string FormatMqttUrl(const MqttUrl& url);
