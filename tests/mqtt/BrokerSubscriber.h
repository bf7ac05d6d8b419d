#pragma once
// A test's window on the broker: a libmosquitto client that subscribes at QoS 1 and keeps
// every message it receives, in order, with its retain flag. Its network thread is
// libmosquitto's own; the test thread reads what arrived through the waits below.
//
// With a persistent session (clean session off) the broker keeps the subscription and queues
// the messages that arrive while this client is away, and hands them over when it connects
// again with the same id.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mosquitto.h>
#include <mutex>
#include <string>
#include <vector>

class TestBroker;

struct ReceivedMessage {
    std::string topic;
    std::string payload;
    bool retained = false;
    std::chrono::system_clock::time_point arrived;   // when this client got it
};

class BrokerSubscriber {
public:
    using Messages = std::vector<ReceivedMessage>;

    BrokerSubscriber(std::string clientId, bool persistentSession);
    ~BrokerSubscriber();
    BrokerSubscriber(const BrokerSubscriber&) = delete;
    BrokerSubscriber& operator=(const BrokerSubscriber&) = delete;

    // Logs in as `user` from the next Connect on.
    void SetLogin(const std::string& user, const std::string& password);
    // Connects and subscribes to each filter; true once the broker has confirmed them all.
    bool Connect(uint16_t port, const std::vector<std::string>& filters);
    // A clean goodbye, so that the broker has nothing of ours in flight afterwards.
    void Disconnect();
    // Publishes at QoS 1 (e.g. a marker after which nothing more is expected).
    bool Publish(const std::string& topic, const std::string& payload);
    // The same, retained.
    bool PublishRetained(const std::string& topic, const std::string& payload);

    // Waits until `done` holds for what arrived; false when the time ran out first.
    bool WaitUntil(const std::function<bool(const Messages&)>& done, std::chrono::milliseconds within);
    Messages Received() const;
    // The payloads that arrived on `topic`, in order.
    std::vector<std::string> Payloads(const std::string& topic) const;

    // With a persistent session: subscribes to `topic` and leaves, so that the broker keeps
    // what arrives for it; true once the broker has seen it go (nothing of ours in flight).
    bool LeaveSessionBehind(const TestBroker& broker, const std::string& topic, std::chrono::milliseconds within);
    // Once the publisher under test has ended: a marker published now arrives after all it
    // sent, so the payloads on `topic` before the marker are all there will ever be. Ends with
    // a note in place of the marker when it never came back.
    std::vector<std::string> PayloadsBeforeMarker(const std::string& topic, std::chrono::milliseconds within);

private:
    static void OnConnect(mosquitto*, void* context, int result);
    static void OnSubscribe(mosquitto*, void* context, int mid, int count, const int* granted);
    static void OnMessage(mosquitto*, void* context, const mosquitto_message* message);

    const std::string clientId_;
    mosquitto* client_ = nullptr;
    bool running_ = false;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int connackResult_ = -1;
    int subscriptionsConfirmed_ = 0;
    Messages messages_;
};

// Conditions for WaitUntil: at least `n` messages on `topic`; `payload` arrived on `topic`.
inline auto CountOn(const std::string& topic, std::size_t n)
{
    return [topic, n](const BrokerSubscriber::Messages& messages) {
        return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(), [&](const ReceivedMessage& m) {
                   return m.topic == topic;
               })) >= n;
    };
}

inline auto Holds(const std::string& topic, const std::string& payload)
{
    return [topic, payload](const BrokerSubscriber::Messages& messages) {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const ReceivedMessage& m) { return m.topic == topic && m.payload == payload; });
    };
}
