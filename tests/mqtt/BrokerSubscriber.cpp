/*
 * Implements the test-side MQTT client. The constructor registers three static libmosquitto
 * callbacks; each one recovers the object from the context pointer and, under mutex_, records the
 * CONNACK code, counts a SUBACK or appends a message, then notifies changed_. Connect starts
 * libmosquitto's network thread and blocks on changed_ until the broker has accepted the
 * connection and confirmed every filter, while WaitUntil and Received read the same shared state
 * from the test thread. The destructor runs Disconnect before mosquitto_destroy, and
 * LeaveSessionBehind and PayloadsBeforeMarker are built from Connect, Publish and the waits.
 */
#include "tests/mqtt/BrokerSubscriber.h"

#include "tests/mqtt/TestBroker.h"

namespace {
// Used both for every subscription and for every publish.
constexpr int QosAtLeastOnce = 1;
constexpr int KeepAliveSeconds = 30;
// Bounds the CONNACK wait and, separately, the wait for all SUBACKs.
constexpr std::chrono::milliseconds ConnectWithin{10000};
} // namespace

BrokerSubscriber::BrokerSubscriber(std::string clientId, bool persistentSession) : clientId_(std::move(clientId))
{
    mosquitto_lib_init();
    // The clean-session flag is the inverse of persistentSession, and `this` becomes the context
    // that every callback receives.
    client_ = mosquitto_new(clientId_.c_str(), !persistentSession, this);
    mosquitto_connect_callback_set(client_, &BrokerSubscriber::OnConnect);
    mosquitto_subscribe_callback_set(client_, &BrokerSubscriber::OnSubscribe);
    mosquitto_message_callback_set(client_, &BrokerSubscriber::OnMessage);
}

BrokerSubscriber::~BrokerSubscriber()
{
    Disconnect();
    mosquitto_destroy(client_);
}

bool BrokerSubscriber::Connect(uint16_t port, const std::vector<std::string>& filters)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Reset before connecting so the waits below see only this connection's replies; -1 means
        // no CONNACK yet, since the broker's codes are 0 or above.
        connackResult_ = -1;
        subscriptionsConfirmed_ = 0;
    }
    if (mosquitto_connect(client_, "127.0.0.1", port, KeepAliveSeconds) != MOSQ_ERR_SUCCESS)
        return false;
    if (mosquitto_loop_start(client_) != MOSQ_ERR_SUCCESS)
        return false;
    // Set only once the loop thread runs, so Disconnect stops only what was started.
    running_ = true;
    std::unique_lock<std::mutex> lock(mutex_);
    // Fails on a time-out or on a nonzero CONNACK code, which is a refusal.
    if (!changed_.wait_for(lock, ConnectWithin, [this] { return connackResult_ >= 0; }) || connackResult_ != 0)
        return false;
    // Released while the subscribe requests go out, so the network thread's callbacks can take
    // mutex_ meanwhile.
    lock.unlock();
    for (const std::string& filter : filters)
        if (mosquitto_subscribe(client_, nullptr, filter.c_str(), QosAtLeastOnce) != MOSQ_ERR_SUCCESS)
            return false;
    lock.lock();
    const int wanted = static_cast<int>(filters.size());
    // Counts SUBACKs rather than per-filter grants: with two filters, this is true once two
    // confirmations have arrived within ten seconds.
    return changed_.wait_for(lock, ConnectWithin, [&] { return subscriptionsConfirmed_ == wanted; });
}

void BrokerSubscriber::SetLogin(const std::string& user, const std::string& password)
{
    mosquitto_username_pw_set(client_, user.c_str(), password.c_str());
}

bool BrokerSubscriber::Publish(const std::string& topic, const std::string& payload)
{
    return mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(),
                             QosAtLeastOnce, false) == MOSQ_ERR_SUCCESS;
}

bool BrokerSubscriber::PublishRetained(const std::string& topic, const std::string& payload)
{
    return mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(),
                             QosAtLeastOnce, true) == MOSQ_ERR_SUCCESS;
}

void BrokerSubscriber::Disconnect()
{
    if (!running_)
        return;
    mosquitto_disconnect(client_);
    // Called with force off, so the loop ends on its own after the disconnect goes out.
    mosquitto_loop_stop(client_, false);
    running_ = false;
}

bool BrokerSubscriber::WaitUntil(const std::function<bool(const Messages&)>& done, std::chrono::milliseconds within)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is evaluated under mutex_ on each notification, so it sees messages_
    // consistently.
    return changed_.wait_for(lock, within, [&] { return done(messages_); });
}

BrokerSubscriber::Messages BrokerSubscriber::Received() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy taken under the lock, so callers can iterate while callbacks keep appending.
    return messages_;
}

std::vector<std::string> BrokerSubscriber::Payloads(const std::string& topic) const
{
    std::vector<std::string> payloads;
    for (const ReceivedMessage& m : Received())
        if (m.topic == topic)
            payloads.push_back(m.payload);
    return payloads;
}

bool BrokerSubscriber::LeaveSessionBehind(const TestBroker& broker, const std::string& topic,
                                          std::chrono::milliseconds within)
{
    // Taken before connecting, so only a disconnect line written after this point counts, not one
    // left by an earlier session with the same id.
    const std::size_t logFrom = broker.LogSize();
    if (!Connect(broker.Port(), {topic}))
        return false;
    Disconnect();
    return broker.WaitForLog("Client " + clientId_ + " disconnected.", within, logFrom);
}

std::vector<std::string> BrokerSubscriber::PayloadsBeforeMarker(const std::string& topic, std::chrono::milliseconds within)
{
    const std::string marker = "end";
    const bool sent = Publish(topic, marker);
    // The marker only comes back if `topic` is among this client's subscriptions; the wait is
    // skipped when publishing failed.
    const bool back = sent && WaitUntil(Holds(topic, marker), within);
    std::vector<std::string> payloads = Payloads(topic);
    if (back)
        payloads.erase(std::find(payloads.begin(), payloads.end(), marker), payloads.end());
    else
        payloads.push_back("(the marker never came back)");
    return payloads;
}

void BrokerSubscriber::OnConnect(mosquitto*, void* context, int result)
{
    auto* self = static_cast<BrokerSubscriber*>(context);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->connackResult_ = result;
    self->changed_.notify_all();
}

void BrokerSubscriber::OnSubscribe(mosquitto*, void* context, int, int, const int*)
{
    auto* self = static_cast<BrokerSubscriber*>(context);
    std::lock_guard<std::mutex> lock(self->mutex_);
    ++self->subscriptionsConfirmed_;
    self->changed_.notify_all();
}

void BrokerSubscriber::OnMessage(mosquitto*, void* context, const mosquitto_message* message)
{
    auto* self = static_cast<BrokerSubscriber*>(context);
    // The arrival time is read before waiting for the lock, so contention does not delay the
    // timestamp.
    const auto arrived = std::chrono::system_clock::now();
    const char* bytes = static_cast<const char*>(message->payload);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->messages_.push_back(
        {message->topic, std::string(bytes, bytes + message->payloadlen), message->retain, arrived});
    self->changed_.notify_all();
}
