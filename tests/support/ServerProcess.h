#pragma once
// A server program (Prometheus, InfluxDB) run for one test the way a service manager runs it:
// its own process, its output in a log file, ready once it answers HTTP on its loopback port,
// stopped with SIGTERM by its own pid (never by name).
#include "tests/support/ChildProcess.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ReadyCheck {
    uint16_t port = 0;
    std::string path;     // asked with GET on 127.0.0.1:port
    int status = 200;     // the answer that says "ready"
};

class ServerProcess {
public:
    explicit ServerProcess(std::string logPath) : logPath_(std::move(logPath)) {}
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts `argv` and waits until `ready` holds. False when the program ended or was not ready
    // in time (it is stopped then); Log() says why.
    bool Start(const std::vector<std::string>& argv, const ReadyCheck& ready);
    // SIGTERM and wait; a server that does not end is killed. Harmless when not running.
    void Stop();
    bool Running() const { return process_ != nullptr; }
    // All the server wrote, for a failure message.
    std::string Log() const;

private:
    std::string logPath_;
    std::unique_ptr<ChildProcess> process_;
};
