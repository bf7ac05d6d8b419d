#pragma once
// The readings to an MQTT broker as well (--mqtt): each one as its --json object on P/ID/state,
// answered or failed, through a publisher with a thread of its own, so that the broker never
// holds up a read. The run's summary line gets the publisher's counts.
#include "mqtt/ClientId.h"
#include "mqtt/MqttPublisher.h"
#include "reader/ReaderArguments.h"
#include "reader/ReadingSink.h"


struct MqttSinkSetup {
    MqttPublisherOptions options;
    std::string error;   // why there can be no publishing (an unreadable password file); one line
};

// The publisher's options from the command line: the module id from --mqtt-id, else the name of
// the one module of a bus, else from the port (ClientId.h); the password from its file.
//
// Several modules on one bus (not yet published: the command line refuses --mqtt with them)
// come to the sink as readings that name their module (Reading::module: address and name), and
// their names and areas are in ReaderSettings::modules for topics, availability and discovery
// per module.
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
    MqttPublisher publisher_;
};
