/*
 * Stores each MQTT command-line option into MqttSettings through its setter. Each setter returns
 * whether that one value is acceptable on its own. CheckMqttSettings then judges the options taken
 * together, so it must run after every setter has been applied. The anyGiven flag, set by every
 * setter, lets that check notice MQTT options given without --mqtt. The last check lays out the
 * topics one module would publish and measures each against MQTT's string limit.
 */
#include "mqtt/MqttSettings.h"

#include "cli/ArgumentNumber.h"
#include "mqtt/Discovery.h"
#include "mqtt/MqttUrl.h"
#include "readings/BusModule.h"

namespace {
constexpr unsigned long MaxQueue = 1000000;   // about 200 MB of waiting readings

// Always true, so it can open each setter's && chain; it marks anyGiven even when the value is
// then refused, so a refused option still counts as given.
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
    // The id is stored before the check; any text from CheckModuleId makes the setter return
    // false.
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
    // The user must be non-empty and a string the broker can carry; CheckMqttString also refuses
    // names over 65535 bytes.
    return Given(s) && !value.empty() && CheckMqttString(value).empty();
}

bool SetMqttPasswordFile(const std::string& value, MqttSettings& s)
{
    s.passwordFile = value;
    return Given(s) && !value.empty();
}

bool SetMqttCaFile(const std::string& value, MqttSettings& s)
{
    s.tls.caFile = value;
    return Given(s) && !value.empty();
}

bool SetMqttCertFile(const std::string& value, MqttSettings& s)
{
    s.tls.certFile = value;
    return Given(s) && !value.empty();
}

bool SetMqttKeyFile(const std::string& value, MqttSettings& s)
{
    s.tls.keyFile = value;
    return Given(s) && !value.empty();
}

bool SetMqttQueue(const std::string& value, MqttSettings& s)
{
    // queueCapacity is written only through ParseDecimalInto, which is given the range 1 to
    // MaxQueue.
    return Given(s) && ParseDecimalInto(value, 1, MaxQueue, s.queueCapacity);
}

bool SetNoDiscovery(MqttSettings& s)
{
    // Takes no value, so it is always accepted.
    s.discovery = false;
    return Given(s);
}

namespace {
// Every topic the id and the prefix make, within MQTT's length (a derived id is short).
std::string CheckTopicLengths(const MqttSettings& s)
{
    if (s.id.empty())
        return {};
    // Lays out one default module under the given prefix and id, so the measured topics are
    // exactly the ones that would be published.
    const PublisherLayout layout = LayOutModules(s.prefix, s.id, {MqttModule{}}, {});
    const ModuleLayout& module = layout.modules.front();
    // The owner topic plus "/probe" is measured too, along with every discovery config topic added
    // below.
    std::vector<std::string> all{module.topics.state, layout.reader.availability, layout.reader.owner + "/probe"};
    for (const RetainedMessage& config : DiscoveryConfigs(module))
        all.push_back(config.topic);
    for (const std::string& topic : all)
        if (topic.size() > MaxMqttString)
            return "--mqtt-prefix and --mqtt-id make topics longer than MQTT's 65535 bytes";
    return {};
}
} // namespace

std::string CheckMqttSettings(const MqttSettings& s)
{
    // Checked first, so that, for example, --mqtt-user alone is reported as missing --mqtt rather
    // than passing unnoticed.
    if (s.anyGiven && !s.Enabled())
        return "the MQTT options need --mqtt URL";
    if (!s.Enabled())
        return {};
    const ParsedMqttUrl parsed = ParseMqttUrl(s.url);
    if (!parsed.error.empty())
        return "--mqtt " + parsed.error;
    // A password is only sent with a user name, so a password file alone is refused.
    if (!s.passwordFile.empty() && s.user.empty())
        return "--mqtt-password-file needs --mqtt-user";
    const bool anyTlsFile = !s.tls.caFile.empty() || !s.tls.certFile.empty() || !s.tls.keyFile.empty();
    if (anyTlsFile && !parsed.url.tls)
        return "--mqtt-cafile, --mqtt-cert and --mqtt-key need an mqtts:// broker";
    // A client certificate and its key come in pairs; --mqtt-cafile alone is allowed.
    if (s.tls.certFile.empty() != s.tls.keyFile.empty())
        return "--mqtt-cert and --mqtt-key go together";
    // Reached only once every other check has passed.
    return CheckTopicLengths(s);
}
