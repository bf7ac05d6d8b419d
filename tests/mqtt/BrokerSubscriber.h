#pragma once
// A test's window on the broker: a libmosquitto client that subscribes at QoS 1 and keeps
// every message it receives, in order, with its retain flag. Its network thread is
// libmosquitto's own; the test thread reads what arrived through the waits below.
//
// With a persistent session (clean session off) the broker keeps the subscription and queues
// the messages that arrive while this client is away, and hands them over when it connects
// again with the same id.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mosquitto.h>
#include <mutex>
#include <string>
#include <vector>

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

    // Waits until `done` holds for what arrived; false when the time ran out first.
    bool WaitUntil(const std::function<bool(const Messages&)>& done, std::chrono::milliseconds within);
    Messages Received() const;
    // The payloads that arrived on `topic`, in order.
    std::vector<std::string> Payloads(const std::string& topic) const;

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
