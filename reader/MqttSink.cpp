#include "reader/MqttSink.h"

#include "readings/ReadingJson.h"
#include "mqtt/MqttUrl.h"
#include "mqtt/PasswordFile.h"

MqttSinkSetup MqttOptionsFor(const ReaderSettings& settings, const ClientIdSources& sources)
{
    const MqttSettings& mqtt = settings.mqtt;
    MqttSinkSetup setup;
    MqttPublisherOptions& o = setup.options;
    o.broker = ParseMqttUrl(mqtt.url).url;
    const bool namedByPath = !settings.device.empty();
    const ClientIdPort port{ReaderPort(settings).devicePath, settings.port, namedByPath};
    // One module of a bus goes by its name when it has one.
    const bool named = settings.modules.size() == 1 && !settings.modules.front().name.empty();
    if (!mqtt.id.empty())
        o.id = mqtt.id;
    else
        o.id = named ? settings.modules.front().name : DeriveClientId(port, sources);
    o.prefix = mqtt.prefix;
    o.user = mqtt.user;
    o.queueCapacity = mqtt.queueCapacity;
    o.discovery = mqtt.discovery;
    if (!mqtt.passwordFile.empty()) {
        const PasswordFileRead read = ReadPasswordFile(mqtt.passwordFile);
        setup.error = read.error;
        o.password = read.password;
    }
    return setup;
}

MqttSink::MqttSink(MqttPublisherOptions options, MqttPublisher::StatusSink status)
    : publisher_(std::move(options), std::move(status))
{
}

SinkResult MqttSink::Begin()
{
    if (publisher_.Start())
        return {};
    return {SinkStatus::OutputFailed, "cannot publish to the MQTT broker: " + publisher_.Error()};
}

SinkResult MqttSink::Take(const Reading& reading)
{
    publisher_.Publish(FormatReadingJson(reading));
    return {};
}

void MqttSink::End()
{
    publisher_.Stop(DrainTime);
}

std::string MqttSink::SummaryPart() const
{
    const MqttCounts counts = publisher_.Counts();
    return std::to_string(counts.published) + " published, " + std::to_string(counts.queued) + " queued, " +
           std::to_string(counts.dropped) + " dropped";
}
