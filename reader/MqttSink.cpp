/*
 * Builds the MQTT publisher's options from the reader settings and hands readings to the
 * publisher. MqttOptionsFor gathers the broker, client id, modules, port label, password and TLS
 * files, keeping only the first error it finds. MqttSink finds each reading's module index by
 * address, queues the reading's JSON with that module's answering state, reports a refusal, and
 * gives counts and a bounded drain at the end.
 */
#include "reader/MqttSink.h"

#include "readings/ReadingJson.h"
#include "mqtt/MqttUrl.h"
#include "mqtt/PasswordFile.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <cstring>
#include <fcntl.h>

namespace {
// Why the file an option names cannot be read; empty when it can (or none is named).
std::string Unreadable(const char* option, const std::string& path)
{
    // No file named is not an error.
    if (path.empty())
        return {};
    // The file is opened only to prove it can be read, and UniqueFd closes it. O_NOCTTY keeps a
    // terminal path from becoming the controlling terminal. The failed open's errno gives a
    // message such as "--mqtt-cert cert.pem: No such file or directory".
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    return fd.Valid() ? std::string() : std::string(option) + " " + path + ": " + std::strerror(errno);
}
} // namespace

MqttSinkSetup MqttOptionsFor(const ReaderSettings& settings, const ClientIdSources& sources)
{
    const MqttSettings& mqtt = settings.mqtt;
    MqttSinkSetup setup;
    MqttPublisherOptions& o = setup.options;
    o.broker = ParseMqttUrl(mqtt.url).url;
    // A device path names the port when one is given; otherwise the COM number does, for both the
    // client id and the port label.
    const bool namedByPath = !settings.device.empty();
    const ClientIdPort port{ReaderPort(settings).devicePath, settings.port, namedByPath};
    o.id = mqtt.id.empty() ? DeriveClientId(port, sources) : mqtt.id;
    // The modules of a bus each publish as a device of their own, under their names.
    if (!settings.modules.empty())
        o.modules.clear();
    for (const BusModule& module : settings.modules)
        o.modules.push_back(MqttModule{module.address, module.name, module.area});
    o.prefix = mqtt.prefix;
    // For example, "/dev/ttyUSB0" gives "ttyUSB0", and port 3 gives "COM3".
    o.port = namedByPath ? std::filesystem::path(settings.device).filename().string()
                         : "COM" + std::to_string(settings.port);
    o.user = mqtt.user;
    o.tls = mqtt.tls;
    o.queueCapacity = mqtt.queueCapacity;
    o.discovery = mqtt.discovery;
    if (!mqtt.passwordFile.empty()) {
        const PasswordFileRead read = ReadPasswordFile(mqtt.passwordFile);
        // Set before the TLS checks, so a password-file error takes precedence over an unreadable
        // TLS file.
        setup.error = read.error;
        o.password = read.password;
    }
    // All three files are checked, but a message is kept only while no earlier error is set, so at
    // most one line results.
    for (const std::string& unreadable : {Unreadable("--mqtt-cafile", mqtt.tls.caFile),
                                          Unreadable("--mqtt-cert", mqtt.tls.certFile),
                                          Unreadable("--mqtt-key", mqtt.tls.keyFile)})
        if (setup.error.empty())
            setup.error = unreadable;
    return setup;
}

MqttSink::MqttSink(MqttPublisherOptions options, MqttPublisher::StatusSink status)
    : publisher_(options, std::move(status))
{
    // Kept in the order of options.modules, so an index found here is the publisher's module
    // number.
    for (const MqttModule& module : options.modules)
        addresses_.push_back(module.address);
}

std::size_t MqttSink::ModuleOf(const Reading& reading) const
{
    if (!reading.module)
        return 0;
    // The address is wrapped to match the element type. An address not in the list falls back to
    // module 0.
    const auto at = std::find(addresses_.begin(), addresses_.end(), std::optional<uint8_t>(reading.module->address));
    return at == addresses_.end() ? 0 : static_cast<std::size_t>(at - addresses_.begin());
}

SinkResult MqttSink::Begin()
{
    if (publisher_.Start())
        return {};
    return {SinkStatus::OutputFailed, "cannot publish to the MQTT broker: " + publisher_.Error()};
}

SinkResult MqttSink::Take(const Reading& reading)
{
    const std::size_t module = ModuleOf(reading);
    publisher_.Publish(FormatReadingJson(reading), module);
    // A reading without values marks its module as not answering.
    publisher_.SetModuleAnswering(module, reading.values.has_value());
    // Checked after queueing, so the reading that meets a refusal has still been handed to the
    // publisher.
    if (publisher_.Refused())
        return {SinkStatus::Refused, publisher_.Refusal()};
    return {};
}

void MqttSink::End()
{
    // Waits at most DrainTime (5 s) to deliver what is still queued.
    publisher_.Stop(DrainTime);
}

std::string MqttSink::SummaryPart() const
{
    const MqttCounts counts = publisher_.Counts();
    return std::to_string(counts.published) + " published, " + std::to_string(counts.dropped) + " dropped";
}

bool MqttSink::DeliveredAll() const
{
    const MqttCounts counts = publisher_.Counts();
    // Meaningful only after End's drain: anything still queued or ever dropped counts as not
    // delivered.
    return counts.queued == 0 && counts.dropped == 0;
}
