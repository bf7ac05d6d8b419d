#pragma once
// A broker played by the test, one packet at a time, for what a real broker will not do on
// cue: dropping a connection right after a PUBLISH arrived and before acknowledging it.
// Listens on a free loopback port; one connection at a time.
#include "platform/UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct MqttPacket {
    uint8_t type = 0;     // CONNECT 1, PUBLISH 3, DISCONNECT 14 ...
    uint8_t flags = 0;    // the low four bits of the first byte (PUBLISH: DUP, QoS, RETAIN)
    std::vector<uint8_t> body;

    bool Dup() const { return (flags & 0x08) != 0; }
    // PUBLISH at QoS 1: the topic, the packet id and the payload.
    std::string Topic() const;
    uint16_t PacketId() const;
    std::string Payload() const;
    // SUBSCRIBE: its packet id.
    uint16_t SubscribeId() const;
};

class ScriptedBroker {
public:
    ScriptedBroker();
    bool Listening() const { return listener_.Valid(); }
    uint16_t Port() const { return port_; }

    // Takes the next connection; false when none came in time.
    bool Accept(std::chrono::milliseconds within);
    // The next whole packet on the connection; nothing when it closed or the time ran out.
    std::optional<MqttPacket> Read(std::chrono::milliseconds within);
    void ConnAck(bool sessionPresent);
    void PubAck(uint16_t packetId);
    // SUBACK granting QoS 1 to the SUBSCRIBE `packetId`.
    void SubAck(uint16_t packetId);
    // A PUBLISH at QoS 1 to the client, as a subscription delivers it.
    void Deliver(const std::string& topic, const std::string& payload, uint16_t packetId);
    // Drops the connection without a word, as a broker that dies does.
    void Drop() { connection_.Reset(); }

private:
    bool ReadBytes(uint8_t* into, std::size_t count, std::chrono::steady_clock::time_point deadline);
    void Send(const std::vector<uint8_t>& bytes);

    UniqueFd listener_;
    UniqueFd connection_;
    uint16_t port_ = 0;
};
