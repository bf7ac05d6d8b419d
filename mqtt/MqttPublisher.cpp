#include "mqtt/MqttPublisher.h"

#include "mqtt/Discovery.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace {
constexpr int QosAtLeastOnce = 1;
constexpr bool Retained = true;
constexpr int KeepAliveSeconds = 20;   // a broker that vanished silently is noticed within 1.5 of these
// Longest poll while a socket is open: libmosquitto's keep-alive needs a call now and then.
constexpr std::chrono::milliseconds HousekeepingPeriod{1000};
// How long a clean stop waits for "offline" to be acknowledged and the goodbye to go out.
constexpr std::chrono::milliseconds GoodbyeTime{2000};
constexpr const char* SystemCaDirectory = "/etc/ssl/certs";
constexpr int OneFd = 1;
constexpr int BothFds = 2;

int MillisecondsUntil(std::chrono::steady_clock::time_point when)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

std::string Waiting(std::size_t readings)
{
    return std::to_string(readings) + (readings == 1 ? " reading" : " readings") + " waiting";
}
} // namespace

MqttPublisher::MqttPublisher(MqttPublisherOptions options, StatusSink status)
    : options_(std::move(options)),
      layout_(LayOutModules(options_.prefix, options_.id, options_.modules, options_.port)),
      topics_(layout_.reader),
      status_(std::move(status)),
      backoff_(options_.firstRetry, options_.longestRetry),
      claim_(MakeClaimNonce(), options_.claimGrace),
      announcedAnswering_(layout_.modules.size()),
      queue_(options_.queueCapacity),
      answering_(layout_.modules.size(), true)
{
}

MqttPublisher::~MqttPublisher()
{
    Stop(std::chrono::milliseconds(0));
}

bool MqttPublisher::Start()
{
    if (thread_.joinable()) {
        error_ = "already running";
        return false;
    }
    if (!layout_.error.empty()) {
        error_ = layout_.error;
        return false;
    }
    if (!wake_.Open()) {
        error_ = "cannot create the publisher's wake-up event";
        return false;
    }
    client_ = MakeMosquittoClient(options_.id, this);
    if (!client_) {
        error_ = "libmosquitto cannot make a client named '" + options_.id + "'";
        return false;
    }
    mosquitto* c = client_.get();
    mosquitto_connect_callback_set(c, &MqttPublisher::OnConnect);
    mosquitto_disconnect_callback_set(c, &MqttPublisher::OnDisconnect);
    mosquitto_publish_callback_set(c, &MqttPublisher::OnPublish);
    mosquitto_message_callback_set(c, &MqttPublisher::OnMessage);
    // One message out at a time, also for the retained ones, so everything arrives in order.
    mosquitto_int_option(c, MOSQ_OPT_SEND_MAXIMUM, 1);
    mosquitto_int_option(c, MOSQ_OPT_TCP_NODELAY, 1);
    const std::string offline = OfflinePayload;
    int result = mosquitto_will_set(c, topics_.availability.c_str(), static_cast<int>(offline.size()),
                                    offline.data(), QosAtLeastOnce, Retained);
    if (result == MOSQ_ERR_SUCCESS && options_.broker.tls)
        result = SetUpTls();
    if (result == MOSQ_ERR_SUCCESS && !options_.user.empty())
        result = mosquitto_username_pw_set(c, options_.user.c_str(),
                                           options_.password.empty() ? nullptr : options_.password.c_str());
    if (result != MOSQ_ERR_SUCCESS) {
        error_ = "libmosquitto refuses the client's settings: " + MosquittoErrorText(result);
        return false;
    }
    thread_ = std::thread(&MqttPublisher::Run, this);
    return true;
}

// The broker's certificate is checked against the given CAs or the system's, and its name
// against the host of the URL (libmosquitto's default, never switched off); nothing, not even
// the login, goes out before that.
int MqttPublisher::SetUpTls()
{
    mosquitto* c = client_.get();
    mosquitto_log_callback_set(c, &MqttPublisher::OnLog);
    const TlsFiles& files = options_.tls;
    const auto orNull = [](const std::string& path) { return path.empty() ? nullptr : path.c_str(); };
    int result = mosquitto_tls_set(c, orNull(files.caFile), files.caFile.empty() ? SystemCaDirectory : nullptr,
                                   orNull(files.certFile), orNull(files.keyFile), nullptr);
    if (result == MOSQ_ERR_SUCCESS && files.caFile.empty())
        result = mosquitto_int_option(c, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    return result;
}

void MqttPublisher::Publish(std::string statePayload, std::size_t module)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.Push(std::move(statePayload), module);
    }
    wake_.Notify();
}

void MqttPublisher::SetModuleAnswering(std::size_t module, bool answering)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (module >= answering_.size() || answering_[module] == answering)
            return;
        answering_[module] = answering;
    }
    wake_.Notify();
}

void MqttPublisher::Stop(std::chrono::milliseconds drainFor)
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = true;
        drainUntil_ = Clock::now() + drainFor;
    }
    wake_.Notify();
    thread_.join();
    uint64_t left = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        left = queue_.DropAll();
    }
    if (left > 0)
        Tell(std::to_string(left) + (left == 1 ? " reading" : " readings") + " never reached the MQTT broker " +
             FormatMqttUrl(options_.broker) + " and " + (left == 1 ? "is" : "are") + " dropped");
}

MqttCounts MqttPublisher::Counts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return MqttCounts{queue_.Delivered(), queue_.Size(), queue_.Dropped()};
}

bool MqttPublisher::Refused() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !refusal_.empty();
}

std::string MqttPublisher::Refusal() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return refusal_;
}

void MqttPublisher::Run()
{
    while (KeepRunning()) {
        const bool socketOpen = mosquitto_socket(client_.get()) >= 0;
        if (!socketOpen && !claim_.Refused() && Clock::now() >= nextAttempt_)
            BeginConnect();
        if (std::exchange(checkDue_, false))
            CheckClaim();
        FollowClaim();
        FollowModules();
        HandOverNext();
        ServiceSocket(WakeBy(mosquitto_socket(client_.get()) >= 0 ? Clock::now() + HousekeepingPeriod
                                                                     : nextAttempt_));
    }
    GoOffline();
}

// The next moment the loop has something to do by itself.
MqttPublisher::Clock::time_point MqttPublisher::WakeBy(Clock::time_point until) const
{
    if (claim_.Deciding())
        until = std::min(until, claim_.Deadline());
    if (claim_.Refused())
        until = Clock::now() + HousekeepingPeriod;   // nothing to do but wait for Stop
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopRequested_)
        until = std::min(until, drainUntil_);
    return until;
}

// Until Stop; after it, while readings are left and there is time to deliver them, as long as
// a connection is up, being made, or not yet tried (a one-shot read is published too). A broker
// found unreachable is not waited for.
bool MqttPublisher::KeepRunning()
{
    const bool worthWaiting = !claim_.Refused() && (connected_ || mosquitto_socket(client_.get()) >= 0 ||
                                                    !attempted_ || claim_.Contested());
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopRequested_)
        return true;
    return worthWaiting && !queue_.Empty() && Clock::now() < drainUntil_;
}

void MqttPublisher::BeginConnect()
{
    attempted_ = true;
    const int result = mosquitto_connect_async(client_.get(), options_.broker.host.c_str(), options_.broker.port,
                                               KeepAliveSeconds);
    if (result == MOSQ_ERR_SUCCESS)
        return;
    const std::string reason = Failure(result);
    const auto wait = backoff_.Next();
    nextAttempt_ = Clock::now() + wait;
    if (reason != lastProblem_)
        Tell("cannot reach the MQTT broker " + FormatMqttUrl(options_.broker) + ": " + reason +
             "; trying again at growing intervals");
    lastProblem_ = reason;
}

void MqttPublisher::HandOverNext()
{
    if (!connected_ || !claim_.Held() || readingMid_)
        return;
    std::optional<QueuedReading> reading;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reading = queue_.TakeNext();
    }
    if (!reading)
        return;
    const std::string& payload = reading->payload;
    int mid = 0;
    // A module the options do not list has no topic: its reading goes the way of a refused one.
    const int result = reading->module >= layout_.modules.size()
                           ? MOSQ_ERR_INVAL
                           : mosquitto_publish(client_.get(), &mid, layout_.modules[reading->module].topics.state.c_str(),
                                               static_cast<int>(payload.size()), payload.data(), QosAtLeastOnce,
                                               !Retained);
    if (result == MOSQ_ERR_SUCCESS) {
        readingMid_ = mid;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.GiveUp();
    }
    Tell("a reading could not be published and is dropped: " + MosquittoErrorText(result));
}

void MqttPublisher::ServiceSocket(Clock::time_point until)
{
    mosquitto* c = client_.get();
    const int fd = mosquitto_socket(c);
    const short socketEvents = POLLIN | (fd >= 0 && mosquitto_want_write(c) ? POLLOUT : 0);
    pollfd fds[BothFds] = {{wake_.Fd(), POLLIN, 0}, {fd, socketEvents, 0}};
    if (::poll(fds, fd >= 0 ? BothFds : OneFd, MillisecondsUntil(until)) < 0)
        return;   // EINTR: the loop comes round again
    if (fds[0].revents != 0)
        wake_.Drain();
    if (fd < 0)
        return;
    const uint64_t disconnects = disconnects_;
    int result = MOSQ_ERR_SUCCESS;
    if ((fds[1].revents & (POLLIN | POLLERR | POLLHUP)) != 0)
        result = mosquitto_loop_read(c, 1);
    if (result == MOSQ_ERR_SUCCESS && (fds[1].revents & POLLOUT) != 0 && mosquitto_socket(c) >= 0)
        result = mosquitto_loop_write(c, 1);
    if (mosquitto_socket(c) >= 0)
        mosquitto_loop_misc(c);
    // A TLS handshake that fails after the connect closes the socket without the disconnect
    // callback: told as if it had come.
    if (result != MOSQ_ERR_SUCCESS && mosquitto_socket(c) < 0 && disconnects_ == disconnects)
        OnDisconnect(c, this, result);
}

void MqttPublisher::PublishRetained(const std::string& topic, const std::string& payload, int* mid)
{
    const int result = mosquitto_publish(client_.get(), mid, topic.c_str(), static_cast<int>(payload.size()),
                                         payload.data(), QosAtLeastOnce, Retained);
    if (result != MOSQ_ERR_SUCCESS)
        Tell("cannot publish " + topic + ": " + MosquittoErrorText(result));
}

// "online" and the discovery configs, on every connection: a broker without persistence has
// forgotten them. Outside libmosquitto's callbacks, where its locks are not held.
void MqttPublisher::Announce()
{
    PublishRetained(topics_.availability, OnlinePayload, nullptr);
    std::fill(announcedAnswering_.begin(), announcedAnswering_.end(), std::nullopt);
    if (options_.discovery)
        for (const ModuleLayout& module : layout_.modules)
            for (const RetainedMessage& config : DiscoveryConfigs(module))
                PublishRetained(config.topic, config.payload, nullptr);
}

// Each module's own availability, where it has one, as its last read left it.
void MqttPublisher::FollowModules()
{
    if (!connected_ || !claim_.Held())
        return;
    std::vector<bool> answering;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answering = answering_;
    }
    for (std::size_t i = 0; i < layout_.modules.size(); ++i) {
        if (!layout_.modules[i].ownAvailability || announcedAnswering_[i] == answering[i])
            continue;
        PublishRetained(layout_.modules[i].topics.availability, answering[i] ? OnlinePayload : OfflinePayload, nullptr);
        announcedAnswering_[i] = answering[i];
    }
}

// Looks at who holds the id: the owner topics, then the probe behind them (IdClaim.h).
void MqttPublisher::CheckClaim()
{
    const std::string filter = topics_.owner + "/#";
    const std::string probeTopic = topics_.owner + "/probe";
    const std::string probe = claim_.ProbePayload();
    int result = mosquitto_subscribe(client_.get(), nullptr, filter.c_str(), QosAtLeastOnce);
    if (result == MOSQ_ERR_SUCCESS)
        result = mosquitto_publish(client_.get(), nullptr, probeTopic.c_str(), static_cast<int>(probe.size()),
                                   probe.data(), QosAtLeastOnce, !Retained);
    if (result != MOSQ_ERR_SUCCESS)
        Tell("cannot look at the owner of the MQTT id " + options_.id + ": " + MosquittoErrorText(result));
}

void MqttPublisher::FollowClaim()
{
    switch (claim_.Tick(Clock::now())) {
    case IdClaim::Step::None:
        return;
    case IdClaim::Step::Claim:
        PublishRetained(topics_.owner, claim_.ClaimMarker(), nullptr);
        Announce();
        return;
    case IdClaim::Step::Refuse:
        Leave();
        return;
    }
}

// Another reader holds the id: a goodbye (so that the broker drops this connection's will,
// which would say "offline" for the other), and no further attempts.
void MqttPublisher::Leave()
{
    const std::string refusal = "the MQTT id " + options_.id + " is in use by another reader (" + claim_.Holder() +
                                ") at " + FormatMqttUrl(options_.broker) +
                                "; nothing is published under it: give each reader its own --mqtt-id";
    {
        std::lock_guard<std::mutex> lock(mutex_);
        refusal_ = refusal;
    }
    Tell(refusal);
    mosquitto_disconnect(client_.get());
    wake_.Notify();
}

// A clean stop: "offline" replaces the retained "online", then a proper goodbye, so that the
// broker drops the last will instead of publishing it. A goodbye before "offline" is
// acknowledged (a stalled broker, a reading still unacknowledged ahead of it) would leave
// "online" standing for a reader that is gone: then the connection is closed without one, and
// the broker publishes the will as for a reader that died.
void MqttPublisher::GoOffline()
{
    if (!connected_)
        return;
    const Clock::time_point until = Clock::now() + GoodbyeTime;
    if (!claim_.Held()) {
        // Nothing was published under the id (another reader's, or not yet looked at).
        mosquitto_disconnect(client_.get());
        while (mosquitto_socket(client_.get()) >= 0 && Clock::now() < until)
            ServiceSocket(until);
        return;
    }
    int mid = 0;
    PublishRetained(topics_.availability, OfflinePayload, &mid);
    offlineMid_ = mid;
    // The marker goes too, so that the next reader under this id need not wait.
    PublishRetained(topics_.owner, "", &mid);
    releaseMid_ = mid;
    while (connected_ && !(offlineAcknowledged_ && releaseAcknowledged_) && Clock::now() < until)
        ServiceSocket(until);
    if (!offlineAcknowledged_) {
        if (connected_)
            Tell("the MQTT broker " + FormatMqttUrl(options_.broker) +
                 " did not acknowledge \"offline\" in time; leaving it to publish the last will");
        client_.reset();   // closes the connection without a DISCONNECT
        return;
    }
    mosquitto_disconnect(client_.get());
    while (mosquitto_socket(client_.get()) >= 0 && Clock::now() < until)
        ServiceSocket(until);
}

void MqttPublisher::Tell(const std::string& line) const
{
    if (status_)
        status_(line);
}

void MqttPublisher::OnConnect(mosquitto*, void* context, int result)
{
    auto* self = static_cast<MqttPublisher*>(context);
    const std::string url = FormatMqttUrl(self->options_.broker);
    if (result != 0) {
        // libmosquitto closes the connection next and reports that through OnDisconnect.
        const std::string reason = mosquitto_connack_string(result);
        if (reason != self->lastProblem_)
            self->Tell("the MQTT broker " + url + " refused the connection: " + reason);
        self->lastProblem_ = reason;
        return;
    }
    self->connected_ = true;
    self->backoff_.Reset();
    self->lastProblem_.clear();
    std::size_t waiting = 0;
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        waiting = self->queue_.Size();
    }
    self->Tell(self->everConnected_ ? "connected to the MQTT broker " + url + " again, " + Waiting(waiting)
                                    : "connected to the MQTT broker " + url + " as " + self->options_.id);
    self->everConnected_ = true;
    self->claim_.Connected(Clock::now());
    self->checkDue_ = true;
}

void MqttPublisher::OnDisconnect(mosquitto*, void* context, int result)
{
    auto* self = static_cast<MqttPublisher*>(context);
    ++self->disconnects_;
    const bool wasConnected = std::exchange(self->connected_, false);
    self->claim_.Lost();
    self->checkDue_ = false;
    const auto wait = self->backoff_.Next();
    self->nextAttempt_ = Clock::now() + wait;
    if (result == MOSQ_ERR_SUCCESS)
        return;   // our own goodbye
    const std::string reason = self->Failure(result);
    const std::string url = FormatMqttUrl(self->options_.broker);
    if (wasConnected) {
        std::size_t waiting = 0;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            waiting = self->queue_.Size();
        }
        self->Tell("lost the MQTT broker " + url + ": " + reason + "; " + Waiting(waiting) +
                   ", trying again at growing intervals");
    } else if (result != MOSQ_ERR_CONN_REFUSED && reason != self->lastProblem_) {
        self->Tell("cannot reach the MQTT broker " + url + ": " + reason + "; trying again at growing intervals");
    }
    if (result != MOSQ_ERR_CONN_REFUSED)
        self->lastProblem_ = reason;
}

void MqttPublisher::OnPublish(mosquitto*, void* context, int mid)
{
    auto* self = static_cast<MqttPublisher*>(context);
    if (self->readingMid_ == mid) {
        self->readingMid_.reset();
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->queue_.Acknowledge();
    } else if (self->offlineMid_ == mid) {
        self->offlineAcknowledged_ = true;
    } else if (self->releaseMid_ == mid) {
        self->releaseAcknowledged_ = true;
    }
}

void MqttPublisher::OnLog(mosquitto*, void* context, int level, const char* text)
{
    if (level == MOSQ_LOG_ERR)
        static_cast<MqttPublisher*>(context)->libraryError_ = text;
}

// A failed connection in words. For TLS, what its layer said, e.g. "certificate verify failed",
// from libmosquitto's last error line ("OpenSSL Error[0]: error:0A000086:SSL routines::certificate
// verify failed").
std::string MqttPublisher::Failure(int result) const
{
    if (result != MOSQ_ERR_TLS)
        return MosquittoErrorText(result);
    const std::size_t why = libraryError_.rfind(':');
    const std::string detail = why == std::string::npos ? libraryError_ : libraryError_.substr(why + 1);
    return "the TLS handshake failed (" + (detail.empty() ? std::string("no reason given") : detail) +
           "), so nothing was sent to it";
}

void MqttPublisher::OnMessage(mosquitto*, void* context, const mosquitto_message* message)
{
    auto* self = static_cast<MqttPublisher*>(context);
    const char* bytes = static_cast<const char*>(message->payload);
    const std::string payload(bytes, bytes + message->payloadlen);
    const std::string topic = message->topic;
    // Only a retained marker tells who holds the id; live ones are this reader's own claims.
    if (topic == self->topics_.owner && message->retain)
        self->claim_.MarkerSeen(payload);
    else if (topic == self->topics_.owner + "/probe")
        self->claim_.PayloadOnProbe(payload);
}
