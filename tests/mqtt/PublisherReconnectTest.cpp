// A connection that breaks while a reading is on its way, against a broker the test plays:
// the reading is sent again once, marked as a duplicate, and nothing overtakes it.
#include "tests/mqtt/ScriptedBroker.h"
#include "mqtt/MqttPublisher.h"

#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono;

namespace {
constexpr milliseconds Within{15000};
constexpr uint8_t Connect = 1;
constexpr uint8_t Publish = 3;
constexpr uint8_t Subscribe = 8;
constexpr uint8_t Disconnect = 14;
const std::string StateTopic = "vevozi/bench1/state";
const std::string ProbeTopic = "vevozi/bench1/owner/probe";

// Answers the connection as a broker with no owner marker does (the probe comes back at once)
// and acknowledges every message up to the next reading, which it returns unacknowledged.
std::optional<MqttPacket> NextReading(ScriptedBroker& broker)
{
    uint16_t delivered = 0;
    while (const std::optional<MqttPacket> packet = broker.Read(Within)) {
        if (packet->type == Subscribe)
            broker.SubAck(packet->SubscribeId());
        if (packet->type != Publish)
            continue;
        if (packet->Topic() == StateTopic)
            return packet;
        broker.PubAck(packet->PacketId());
        if (packet->Topic() == ProbeTopic)
            broker.Deliver(ProbeTopic, packet->Payload(), ++delivered);
    }
    return std::nullopt;
}

TEST(PublisherConnectionLost, SendsTheReadingOnItsWayAgainOnceBeforeTheNext)
{
    ScriptedBroker broker;
    ASSERT_TRUE(broker.Listening());
    MqttPublisherOptions options;
    options.broker = {"127.0.0.1", broker.Port()};
    options.id = "bench1";
    options.discovery = false;
    options.firstRetry = milliseconds(50);
    MqttPublisher publisher(options, {});
    ASSERT_TRUE(publisher.Start());
    publisher.Publish("A");
    publisher.Publish("B");

    ASSERT_TRUE(broker.Accept(Within));
    const std::optional<MqttPacket> connect = broker.Read(Within);
    ASSERT_TRUE(connect && connect->type == Connect);
    broker.ConnAck(false);
    const std::optional<MqttPacket> first = NextReading(broker);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Payload(), "A");
    EXPECT_FALSE(first->Dup());
    broker.Drop();   // taken, never acknowledged

    ASSERT_TRUE(broker.Accept(Within));
    const std::optional<MqttPacket> again = broker.Read(Within);
    ASSERT_TRUE(again && again->type == Connect);
    broker.ConnAck(true);
    std::vector<std::string> readings;
    std::vector<bool> duplicates;
    while (readings.size() < 2) {
        const std::optional<MqttPacket> reading = NextReading(broker);
        ASSERT_TRUE(reading) << "after " << readings.size() << " readings";
        readings.push_back(reading->Payload());
        duplicates.push_back(reading->Dup());
        broker.PubAck(reading->PacketId());
    }
    EXPECT_EQ(readings, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(duplicates, (std::vector<bool>{true, false}));

    // A clean stop from here: "offline", the owner marker cleared, the goodbye, and no reading
    // sent a third time.
    std::thread stopper([&] { publisher.Stop(Within); });
    std::vector<std::string> after;
    std::optional<MqttPacket> packet;
    while ((packet = broker.Read(Within)) && packet->type != Disconnect) {
        if (packet->type != Publish)
            continue;
        after.push_back(packet->Topic() + " " + packet->Payload());
        broker.PubAck(packet->PacketId());
    }
    stopper.join();
    EXPECT_TRUE(packet) << "no goodbye";
    EXPECT_EQ(after, (std::vector<std::string>{"vevozi/bench1/availability offline", "vevozi/bench1/owner "}));
    EXPECT_EQ(publisher.Counts().published, 2u);
    EXPECT_EQ(publisher.Counts().queued, 0u);
}
} // namespace
