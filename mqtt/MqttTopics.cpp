/*
 * Builds one module's topics as prefix/id/name and tells why text cannot go to the broker.
 * CheckTopicPrefix applies MQTT topic rules, then hands the length and UTF-8 checks to
 * CheckMqttString, which uses libmosquitto's validator.
 */
#include "mqtt/MqttTopics.h"

#include "cli/QuotedArgument.h"

#include <mosquitto.h>

namespace {
constexpr unsigned char FirstPrintable = 0x20;
constexpr unsigned char Delete = 0x7F;
} // namespace

MqttTopics TopicsFor(const std::string& prefix, const std::string& id)
{
    // Prefix "vevozi" and id "kitchen" give "vevozi/kitchen/state", "vevozi/kitchen/availability"
    // and "vevozi/kitchen/owner".
    const std::string base = prefix + "/" + id + "/";
    return MqttTopics{base + "state", base + "availability", base + "owner"};
}

std::string CheckTopicPrefix(const std::string& prefix)
{
    if (prefix.empty())
        return "the topic prefix is empty";
    if (prefix.find_first_of("+#") != std::string::npos)
        return "the topic prefix " + QuotedArgument(prefix) + " holds a wildcard (+ or #)";
    // "/a", "a/" and "a//b" each have a level with nothing in it.
    if (prefix.front() == '/' || prefix.back() == '/' || prefix.find("//") != std::string::npos)
        return "the topic prefix " + QuotedArgument(prefix) + " has an empty level";
    if (prefix.front() == '$')
        return "topics starting with $ belong to the broker";
    // Bytes of 0x80 and above pass this loop; whether they form valid UTF-8 is left to
    // CheckMqttString.
    for (char c : prefix) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < FirstPrintable || u == Delete)
            return "the topic prefix holds a control character";
    }
    const std::string notMqtt = CheckMqttString(prefix);
    return notMqtt.empty() ? notMqtt : "the topic prefix " + notMqtt;
}

std::string CheckMqttString(const std::string& text)
{
    if (text.size() > MaxMqttString)
        return "is longer than MQTT's 65535 bytes";
    // The cast to int cannot overflow, because the size is already known to be at most 65535.
    if (mosquitto_validate_utf8(text.data(), static_cast<int>(text.size())) != MOSQ_ERR_SUCCESS)
        return "is no UTF-8 text without control characters";
    return {};
}
