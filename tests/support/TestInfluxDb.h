#pragma once
// A real InfluxDB 1.6 server (Debian's influxd) for one test: its configuration, metadata, data
// and write-ahead log in a fresh directory, its HTTP API on a free loopback port, its RPC
// listener (8088 by default, where a system's own InfluxDB would clash) on another, no other
// listeners, no usage reporting; started and stopped by its own pid.
#include "tests/support/LoopbackHttp.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempDirectory.h"

#include <cstdint>
#include <string>

class TestInfluxDb {
public:
    TestInfluxDb();

    // Starts influxd and waits until /ping answers 204. False when it did not come up; Log()
    // says why.
    bool Start();
    void Stop() { server_.Stop(); }
    uint16_t Port() const { return httpPort_; }
    std::string Log() const { return server_.Log(); }

    bool CreateDatabase(const std::string& name) const;
    // Line protocol with nanosecond times into `database`: 204 when every line was taken, 400
    // with InfluxDB's reason in the body when one was not.
    HttpAnswer Write(const std::string& database, const std::string& lines) const;
    // The answer to an InfluxQL query on `database`, as JSON text:
    // {"results":[{"statement_id":0,"series":[{"name":...,"columns":[...],"values":[[...]]}]}]}
    HttpAnswer Query(const std::string& database, const std::string& influxql) const;

private:
    bool WriteConfig() const;

    TempDirectory directory_;
    uint16_t httpPort_ = 0;
    uint16_t rpcPort_ = 0;   // the ports before their reservations, which set them
    UniqueFd httpReservation_;
    UniqueFd rpcReservation_;
    ServerProcess server_;
};
