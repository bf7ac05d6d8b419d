#pragma once
// A real mosquitto broker for one test: its own config, persistence and log in a fresh
// directory, listening on a free loopback port, started and stopped by its own pid (never by
// name). Persistence is on, so a broker stopped and started again keeps its sessions and the
// messages queued for them, as a broker restarted by its administrator does.
//
// The port stays reserved for the test's whole run, also while the broker is stopped, so that
// another test running at the same time cannot take it (tests/support/ReservedPort.h).
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDirectory.h"
#include "platform/UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct BrokerUser {
    std::string name;      // empty: anyone may connect without a user name
    std::string password;
};

// A second listener, over TLS, beside the plain one the tests' subscribers use.
struct BrokerTls {
    std::string caFile;     // the CA of client certificates
    std::string certFile;   // the broker's certificate and key
    std::string keyFile;
    bool requireClientCertificate = false;
};

class TestBroker {
public:
    explicit TestBroker(BrokerUser user = {}, std::optional<BrokerTls> tls = std::nullopt);
    ~TestBroker();
    TestBroker(const TestBroker&) = delete;
    TestBroker& operator=(const TestBroker&) = delete;

    // Starts the broker (on the same port as before, after a Stop) and waits until it takes
    // connections. False when it did not come up; Log() says why.
    bool Start();
    // SIGTERM and wait: the broker saves its sessions and ends. Harmless when not running.
    void Stop();
    bool Running() const { return process_ != nullptr; }
    // SIGSTOP and SIGCONT to its pid: a broker that stalls, its connections open but unanswered,
    // and that takes up again where it was.
    void Pause() const;
    void Resume() const;

    uint16_t Port() const { return port_; }
    std::string Url() const;
    // The TLS listener: "mqtts://127.0.0.1:PORT".
    uint16_t TlsPort() const { return tlsPort_; }
    std::string TlsUrl() const;
    // All the broker said, for a failure message.
    std::string Log() const;
    // Waits until the broker's log file holds `text` past its first `from` bytes; false when
    // the time ran out first.
    bool WaitForLog(const std::string& text, std::chrono::milliseconds within, std::size_t from = 0) const;
    std::size_t LogSize() const { return LogFile().size(); }

private:
    bool WriteConfig();
    bool Spawn();
    bool WaitUntilRunning(std::size_t logFrom);
    std::string LogFile() const;

    BrokerUser user_;
    std::optional<BrokerTls> tls_;
    TempDirectory directory_;
    UniqueFd reservation_;
    UniqueFd tlsReservation_;
    uint16_t port_ = 0;
    uint16_t tlsPort_ = 0;
    std::unique_ptr<ChildProcess> process_;   // the broker, from Start to Stop
};
