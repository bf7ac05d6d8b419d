#pragma once
// Publishes the readings of the modules behind one reader to an MQTT broker from a thread of
// its own, so that a broker that is slow, unreachable or restarting never holds up the reading.
// Where each module publishes: ModuleLayout.h; with the one module of today:
//
//   P/ID/state          each reading, QoS 1, not retained, in the order given
//   P/ID/availability   "online" (retained) once connected; "offline" (retained) as the last
//                       will the broker publishes when the connection dies, and on a clean Stop
//   P/M/availability    with modules at addresses: each one's own, "offline" (retained) after a
//                       failed read of it, "online" after an answered one (SetModuleAnswering)
//   P/ID/owner          the marker of the reader that holds the id (retained; IdClaim.h)
//   homeassistant/...   the discovery configs (retained) on every connection, unless switched off
//
// Nothing is published under an id that another reader holds: the publisher says so, leaves
// the broker and delivers nothing more (Refused()).
//
// Delivery: readings wait in a bounded queue (ReadingQueue) and go out one at a time; each
// leaves the queue only when the broker has acknowledged it. The session is persistent (clean
// session off, a stable client id), so a reading that was on its way when the connection broke
// is sent again after reconnecting, and no other reading overtakes it. Lost connections are
// retried with a growing wait (ReconnectBackoff). With one reading out at a time, a broker that
// goes away can at most have taken the one reading whose acknowledgement it did not get to send;
// a broker stopped in good order sends it before it goes, so each reading arrives once.
//
// Threads: Start and Stop belong to one controlling thread; Publish and Counts may be called
// from any thread at any time. Every libmosquitto call happens on the publisher's own thread.
// Failures: Start returns false (Error() says why) only when no client could be set up at all;
// a broker that cannot be reached is no failure, it is tried again, and each change in the
// connection is told to the status sink.
#include "mqtt/IdClaim.h"
#include "mqtt/ModuleLayout.h"
#include "mqtt/MosquittoClient.h"
#include "mqtt/MqttTopics.h"
#include "mqtt/MqttUrl.h"
#include "mqtt/ReadingQueue.h"
#include "mqtt/ReconnectBackoff.h"
#include "platform/WakeEvent.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

constexpr std::size_t DefaultMqttQueue = 10000;

// For an mqtts:// broker: whom to trust and who this is, PEM files; empty: the system's CAs,
// and no client certificate.
struct TlsFiles {
    std::string caFile;
    std::string certFile;
    std::string keyFile;
};

struct MqttPublisherOptions {
    MqttUrl broker;
    std::string id;             // the reader's name: client id, its availability (the will)
    // The modules it reads; by default the one module asked at the common address, which
    // publishes under the reader's id.
    std::vector<MqttModule> modules{MqttModule{}};
    std::string port;           // the port's name, for modules' readable names ("ttyUSB0")
    std::string prefix = DefaultTopicPrefix;
    std::string user;           // empty: connect without a user name
    std::string password;       // empty: without a password
    TlsFiles tls;               // used when broker.tls
    std::size_t queueCapacity = DefaultMqttQueue;
    bool discovery = true;
    std::chrono::milliseconds firstRetry{1000};
    std::chrono::milliseconds longestRetry{30000};
    // How long another reader's marker is given to prove its holder alive (IdClaim.h): longer
    // than the first retry and a connection take.
    std::chrono::milliseconds claimGrace{3000};
};

struct MqttCounts {
    uint64_t published = 0;   // acknowledged by the broker
    uint64_t queued = 0;      // still waiting (none after Stop)
    uint64_t dropped = 0;     // pushed out of a full queue, refused by the library, or left at Stop
};

class MqttPublisher {
public:
    // One line about the connection ("connected to ...", "lost ..."), without a line break.
    // Called on the publisher's thread, and by Stop on its caller's once the thread has ended.
    using StatusSink = std::function<void(const std::string& line)>;

    MqttPublisher(MqttPublisherOptions options, StatusSink status);
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Sets up the client and starts connecting in the background.
    bool Start();
    const std::string& Error() const { return error_; }

    // Queues one state payload (a reading as JSON) of module `module` (its place in the
    // options' list). Takes a lock for a moment; never waits for the network.
    void Publish(std::string statePayload, std::size_t module = 0);
    // Whether the last read of `module` was answered: its availability follows (offline after
    // a failed read, online after an answered one), published when it changes. Nothing for
    // the one module of today's layout, whose availability is the reader's.
    void SetModuleAnswering(std::size_t module, bool answering);

    // Goes on delivering the queue for up to `drainFor` while the broker is there (connected,
    // or a connection being made), then publishes "offline", disconnects and returns. A broker
    // found unreachable is not waited for. What is left is dropped, and told to the status
    // sink (on the calling thread). Harmless when not running.
    void Stop(std::chrono::milliseconds drainFor);

    MqttCounts Counts() const;
    // Another reader holds the id: nothing more is delivered. The reason in words.
    bool Refused() const;
    std::string Refusal() const;

private:
    using Clock = std::chrono::steady_clock;

    void Run();
    bool KeepRunning();
    void BeginConnect();
    void Announce();
    void CheckClaim();
    void FollowClaim();
    void HandOverNext();
    void FollowModules();
    void ServiceSocket(Clock::time_point until);
    void PublishRetained(const std::string& topic, const std::string& payload, int* mid);
    void GoOffline();
    void Leave();
    Clock::time_point WakeBy(Clock::time_point until) const;
    void Tell(const std::string& line) const;

    static void OnConnect(mosquitto*, void* context, int result);
    static void OnDisconnect(mosquitto*, void* context, int result);
    static void OnPublish(mosquitto*, void* context, int mid);
    static void OnMessage(mosquitto*, void* context, const mosquitto_message* message);
    static void OnLog(mosquitto*, void* context, int level, const char* text);
    int SetUpTls();
    std::string Failure(int result) const;

    const MqttPublisherOptions options_;
    const PublisherLayout layout_;
    const MqttTopics& topics_;   // the reader's: availability and owner marker
    const StatusSink status_;
    std::string error_;
    WakeEvent wake_;
    MosquittoClient client_;

    // Publisher thread only.
    ReconnectBackoff backoff_;
    Clock::time_point nextAttempt_{};
    bool attempted_ = false;              // a connection has been tried
    bool connected_ = false;              // CONNACK accepted, not lost since
    uint64_t disconnects_ = 0;            // connections ended (or attempts failed) so far
    bool everConnected_ = false;
    bool checkDue_ = false;               // connected: the id's owner is to be looked at
    IdClaim claim_;
    std::string lastProblem_;             // told once, not at every retry
    std::string libraryError_;            // libmosquitto's last error line (the TLS layer's)
    std::optional<int> readingMid_;       // the reading out for delivery
    std::vector<std::optional<bool>> announcedAnswering_;   // each module's availability as published
    std::optional<int> offlineMid_;       // "offline" on the way at Stop
    bool offlineAcknowledged_ = false;
    std::optional<int> releaseMid_;       // the owner marker cleared at Stop
    bool releaseAcknowledged_ = false;

    // Guards everything below.
    mutable std::mutex mutex_;
    ReadingQueue queue_;
    std::vector<bool> answering_;         // each module's last read answered (or none yet)
    bool stopRequested_ = false;
    std::string refusal_;                 // why nothing is delivered any more; empty while it is
    Clock::time_point drainUntil_{};

    std::thread thread_;  // last: started after, and joined before, everything it uses goes
};
