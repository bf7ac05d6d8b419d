#pragma once
// The readings to an MQTT broker as well (--mqtt): each one as its --json object on P/ID/state
// (on a bus the state topic of the module it names), answered or failed, through a publisher with a thread of its own, so that the broker never
// holds up a read. The run's summary line gets the publisher's counts.
#include "mqtt/ClientId.h"
#include "mqtt/MqttPublisher.h"
#include "reader/ReaderArguments.h"
#include "reader/ReadingSink.h"


struct MqttSinkSetup {
    MqttPublisherOptions options;
    std::string error;   // why there can be no publishing (an unreadable password file); one line
};

// The publisher's options from the command line: the reader's id from --mqtt-id or else from the
// port (ClientId.h), the password from its file, and the modules of a bus (--address, --name,
// the file's areas), each a device of its own (mqtt/ModuleLayout.h).
MqttSinkSetup MqttOptionsFor(const ReaderSettings& settings, const ClientIdSources& sources = {});

class MqttSink final : public ReadingSink {
public:
    // How long the end of a run goes on delivering what is queued, while the broker is there.
    static constexpr std::chrono::milliseconds DrainTime{5000};

    // `status` takes the publisher's lines about its connection, on the publisher's thread.
    MqttSink(MqttPublisherOptions options, MqttPublisher::StatusSink status);

    // Starts connecting in the background; fails only when no client can be set up at all.
    SinkResult Begin() override;
    // Queues the reading; never waits for the broker. Refused once another reader holds the id.
    SinkResult Take(const Reading& reading) override;
    void End() override;
    // "12 published, 0 dropped": delivered, and lost (a full queue, or left at the end).
    std::string SummaryPart() const override;
    // After End: every reading reached the broker.
    bool DeliveredAll() const;

private:
    // The reading's module: its place in the options' list (0 for the one module on the line).
    std::size_t ModuleOf(const Reading& reading) const;

    MqttPublisher publisher_;
    std::vector<std::optional<uint8_t>> addresses_;   // the modules' addresses, in the options' order
};
