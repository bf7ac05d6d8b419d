#pragma once
// The reader's Prometheus endpoint: GET /metrics answers the newest exposition text that the
// reading thread published, in the text format 0.0.4. A scrape never waits for the serial line,
// and a client that is slow, hostile or gone never holds up the reading: Publish only swaps a
// string under a lock, and every connection is bounded (BoundedHttpServer).
//
// Other paths answer 404; other methods on /metrics 405. Threads: Publish from any thread;
// Start and Stop from the thread that owns the server.
#include "outputs/ConnectionLimits.h"
#include "outputs/ListenAddress.h"
#include "outputs/ListenSocket.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>

class BoundedHttpServer;

struct MetricsServerSettings {
    ListenAddress address;
    ConnectionLimits limits;
};

class MetricsServer {
public:
    static constexpr const char* Path = "/metrics";
    static constexpr const char* ContentType = "text/plain; version=0.0.4; charset=utf-8";

    explicit MetricsServer(MetricsServerSettings settings);
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Listens and serves on a thread of its own; the error's kind None when it does. Until the
    // first Publish, /metrics answers an empty text.
    ListenError Start();
    // Ends the connections under way and the serving thread; returns when they have ended.
    // Harmless when not started.
    void Stop();
    // The port listened on (the one the system chose for port 0); 0 when not started.
    uint16_t Port() const { return port_; }

    // The text the next scrape gets.
    void Publish(std::string exposition);

private:
    std::string Snapshot() const;
    void Route();

    MetricsServerSettings settings_;
    std::unique_ptr<BoundedHttpServer> http_;
    std::thread serving_;
    uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::string exposition_;
};
