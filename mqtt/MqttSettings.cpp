#include "mqtt/MqttSettings.h"

#include "cli/ArgumentNumber.h"
#include "mqtt/MqttUrl.h"

namespace {
constexpr unsigned long MaxQueue = 1000000;   // about 200 MB of waiting readings

bool Given(MqttSettings& s)
{
    s.anyGiven = true;
    return true;
}
} // namespace

bool SetMqttUrl(const std::string& value, MqttSettings& s)
{
    // Checked as a whole in CheckMqttSettings, so that the message can say what is wrong.
    s.url = value;
    return Given(s) && !value.empty();
}

bool SetMqttId(const std::string& value, MqttSettings& s)
{
    s.id = value;
    return Given(s) && CheckModuleId(value).empty();
}

bool SetMqttPrefix(const std::string& value, MqttSettings& s)
{
    s.prefix = value;
    return Given(s) && CheckTopicPrefix(value).empty();
}

bool SetMqttUser(const std::string& value, MqttSettings& s)
{
    s.user = value;
    return Given(s) && !value.empty();
}

bool SetMqttPasswordFile(const std::string& value, MqttSettings& s)
{
    s.passwordFile = value;
    return Given(s) && !value.empty();
}

bool SetMqttQueue(const std::string& value, MqttSettings& s)
{
    return Given(s) && ParseDecimalInto(value, 1, MaxQueue, s.queueCapacity);
}

bool SetNoDiscovery(MqttSettings& s)
{
    s.discovery = false;
    return Given(s);
}

std::string CheckMqttSettings(const MqttSettings& s)
{
    if (s.anyGiven && !s.Enabled())
        return "the MQTT options need --mqtt URL";
    if (!s.Enabled())
        return {};
    const ParsedMqttUrl parsed = ParseMqttUrl(s.url);
    if (!parsed.error.empty())
        return "--mqtt " + parsed.error;
    if (!s.passwordFile.empty() && s.user.empty())
        return "--mqtt-password-file needs --mqtt-user";
    return {};
}
