/*
 * A one-connection MQTT broker for tests, listening on a loopback port the kernel picks. The
 * constructor binds and listens, Accept takes one client, and Read decodes one packet's fixed
 * header and body within a single deadline. ConnAck, PubAck, SubAck and Deliver write raw reply
 * packets. Read, Send and the reply methods all use the connection that Accept set, so Accept must
 * come first. The MqttPacket accessors read the body of a PUBLISH that carries a packet id, or of
 * a SUBSCRIBE.
 */
#include "tests/mqtt/ScriptedBroker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {
using Clock = std::chrono::steady_clock;
constexpr uint8_t ConnAckType = 2;
constexpr uint8_t PublishType = 3;
constexpr uint8_t PubAckType = 4;
constexpr uint8_t SubAckType = 9;
constexpr uint8_t QosOneFlags = 0x02;
constexpr uint8_t MoreLengthBytes = 0x80;

// The value is clamped at 0 so a passed deadline makes poll return at once; a negative timeout
// would make poll wait forever.
int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A timeout (0) or an error (-1) gives false.
bool WaitReadable(int fd, Clock::time_point deadline)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, MillisecondsLeft(deadline)) == 1;
}

// This reads a big-endian 16-bit value. at() throws if the body is shorter than expected.
uint16_t Word(const std::vector<uint8_t>& bytes, std::size_t at)
{
    return static_cast<uint16_t>(bytes.at(at) << 8 | bytes.at(at + 1));
}
} // namespace

// A PUBLISH body starts with a two-byte topic length and then the topic. A length of 5 gives the
// topic bytes 2 to 6.
std::string MqttPacket::Topic() const
{
    return std::string(body.begin() + 2, body.begin() + 2 + Word(body, 0));
}

// The packet id follows the topic. This assumes QoS 1 or 2, where the id is present.
uint16_t MqttPacket::PacketId() const
{
    return Word(body, 2 + Word(body, 0));
}

// The payload is everything after 2 length bytes, the topic and 2 id bytes.
std::string MqttPacket::Payload() const
{
    return std::string(body.begin() + 4 + Word(body, 0), body.end());
}

// A SUBSCRIBE body starts with its packet id.
uint16_t MqttPacket::SubscribeId() const
{
    return Word(body, 0);
}

ScriptedBroker::ScriptedBroker()
{
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // sin_port stays 0 from the zero initialisation, so the kernel picks a free port, which
    // getsockname reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // If any step fails, the constructor returns early and port_ and listener_ are never set.
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd.Get(), 4) != 0 ||
        ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    listener_ = std::move(fd);
}

bool ScriptedBroker::Accept(std::chrono::milliseconds within)
{
    if (!WaitReadable(listener_.Get(), Clock::now() + within))
        return false;
    // The new connection replaces connection_, which lets a test take a second connection after a
    // drop.
    connection_ = UniqueFd(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    return connection_.Valid();
}

// recv may return fewer bytes than asked, so the loop continues. A zero return (peer closed) or an
// error gives false. All waits share the one deadline.
bool ScriptedBroker::ReadBytes(uint8_t* into, std::size_t count, Clock::time_point deadline)
{
    for (std::size_t got = 0; got < count;) {
        if (!WaitReadable(connection_.Get(), deadline))
            return false;
        const ssize_t n = ::recv(connection_.Get(), into + got, count - got, 0);
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<MqttPacket> ScriptedBroker::Read(std::chrono::milliseconds within)
{
    // One deadline covers the whole packet, so a slow trickle of bytes cannot stretch the wait
    // beyond `within`.
    const auto deadline = Clock::now() + within;
    uint8_t first = 0;
    if (!ReadBytes(&first, 1, deadline))
        return std::nullopt;
    // The remaining length: seven bits a byte, least significant first.
    std::size_t length = 0;
    // The byte is seeded with the continuation bit so the loop reads at least one length byte.
    // Worked example: 0xC1 0x02 gives 0x41 + (2 << 7) = 65 + 256 = 321.
    uint8_t byte = MoreLengthBytes;
    for (int shift = 0; (byte & MoreLengthBytes) != 0; shift += 7) {
        if (!ReadBytes(&byte, 1, deadline))
            return std::nullopt;
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
    }
    // The packet type is the high nibble of the first byte and the flags are the low nibble.
    MqttPacket packet{static_cast<uint8_t>(first >> 4), static_cast<uint8_t>(first & 0x0F),
                      std::vector<uint8_t>(length)};
    // A packet with remaining length 0 has no body to read.
    if (length > 0 && !ReadBytes(packet.body.data(), length, deadline))
        return std::nullopt;
    return packet;
}

// MSG_NOSIGNAL keeps a write to a closed peer from raising SIGPIPE, and the result is ignored.
void ScriptedBroker::Send(const std::vector<uint8_t>& bytes)
{
    (void)::send(connection_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void ScriptedBroker::ConnAck(bool sessionPresent)
{
    // CONNACK: remaining length 2, then the session-present flag, then return code 0.
    Send({ConnAckType << 4, 2, static_cast<uint8_t>(sessionPresent ? 1 : 0), 0});
}

void ScriptedBroker::PubAck(uint16_t packetId)
{
    Send({PubAckType << 4, 2, static_cast<uint8_t>(packetId >> 8), static_cast<uint8_t>(packetId & 0xFF)});
}

void ScriptedBroker::SubAck(uint16_t packetId)
{
    // SUBACK: remaining length 3, the packet id, and one granted QoS of 1.
    Send({SubAckType << 4, 3, static_cast<uint8_t>(packetId >> 8), static_cast<uint8_t>(packetId & 0xFF), 1});
}

void ScriptedBroker::Deliver(const std::string& topic, const std::string& payload, uint16_t packetId)
{
    // The remaining length counts the topic length field, the topic, the packet id and the
    // payload, so it is at least 4.
    const std::size_t length = 2 + topic.size() + 2 + payload.size();
    // The flags 0x02 in the low nibble mark QoS 1, which needs the packet id written below.
    std::vector<uint8_t> bytes{PublishType << 4 | QosOneFlags};
    // Worked example: a length of 200 gives 200 & 0x7F = 72 | 0x80 = 0xC8, then 200 >> 7 = 1, so
    // the bytes are 0xC8 0x01.
    for (std::size_t rest = length;;) {   // the remaining length, seven bits a byte
        const uint8_t low = static_cast<uint8_t>(rest & 0x7F);
        rest >>= 7;
        bytes.push_back(rest > 0 ? static_cast<uint8_t>(low | MoreLengthBytes) : low);
        if (rest == 0)
            break;
    }
    bytes.push_back(static_cast<uint8_t>(topic.size() >> 8));
    bytes.push_back(static_cast<uint8_t>(topic.size() & 0xFF));
    bytes.insert(bytes.end(), topic.begin(), topic.end());
    bytes.push_back(static_cast<uint8_t>(packetId >> 8));
    bytes.push_back(static_cast<uint8_t>(packetId & 0xFF));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    Send(bytes);
}
