/*
 * Starts a throwaway influxd for one test and talks to its HTTP API. Start needs both port
 * reservations to hold and the configuration file to be written; it then launches the binary with
 * that file and waits for /ping. After that, CreateDatabase, Write and Query each send one request
 * to the reserved HTTP port.
 */
#include "tests/support/TestInfluxDb.h"

#include <fstream>

namespace {
constexpr const char* InfluxBinary = "/usr/bin/influxd";
constexpr const char* LineProtocol = "text/plain; charset=utf-8";
} // namespace

// Members are built in declaration order, so each port's 0 initialiser runs before the reservation
// that sets it, and directory_ exists before server_ takes its log path.
TestInfluxDb::TestInfluxDb()
    : httpReservation_(ReserveLoopbackPort(httpPort_)), rpcReservation_(ReserveLoopbackPort(rpcPort_)),
      server_(directory_ / "influxd.log")
{
}

bool TestInfluxDb::WriteConfig() const
{
    // Every listener that is on by default (HTTP, RPC) on a loopback port of this test's; the
    // services that would write to the database by themselves (monitor, continuous queries) off.
    std::ofstream config(directory_ / "influxdb.conf");
    config << "reporting-enabled = false\n"
           << "bind-address = \"127.0.0.1:" << rpcPort_ << "\"\n"
           << "[meta]\n  dir = \"" << directory_ / "meta" << "\"\n"
           << "[data]\n  dir = \"" << directory_ / "data" << "\"\n"
           << "  wal-dir = \"" << directory_ / "wal" << "\"\n"
           << "  query-log-enabled = false\n"
           << "[monitor]\n  store-enabled = false\n"
           << "[continuous_queries]\n  enabled = false\n"
           << "[subscriber]\n  enabled = false\n"
           << "[http]\n  bind-address = \"127.0.0.1:" << httpPort_ << "\"\n"
           << "  pprof-enabled = false\n"
           << "  unix-socket-enabled = false\n";
    // Flushing reports an open or write failure that would otherwise go unseen, so Start never
    // launches influxd on a partial file.
    return static_cast<bool>(config.flush());
}

bool TestInfluxDb::Start()
{
    if (!httpReservation_.Valid() || !rpcReservation_.Valid() || !WriteConfig())
        return false;
    // Ready means GET /ping answers 204; until then, or if the process ends, Start returns false.
    return server_.Start({InfluxBinary, "-config", directory_ / "influxdb.conf"}, ReadyCheck{httpPort_, "/ping", 204});
}

bool TestInfluxDb::CreateDatabase(const std::string& name) const
{
    // Sent as a POST to /query with the statement in q; only a 200 counts as created.
    return HttpPost(httpPort_, "/query", {{"q", "CREATE DATABASE \"" + name + "\""}}, {}, LineProtocol).status == 200;
}

HttpAnswer TestInfluxDb::Write(const std::string& database, const std::string& lines) const
{
    // With precision ns, a line ending in 1700000000000000000 is read as nanoseconds, not seconds.
    return HttpPost(httpPort_, "/write", {{"db", database}, {"precision", "ns"}}, lines, LineProtocol);
}

HttpAnswer TestInfluxDb::Query(const std::string& database, const std::string& influxql) const
{
    return HttpGet(httpPort_, "/query", {{"db", database}, {"q", influxql}});
}
