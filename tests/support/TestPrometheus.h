#pragma once
// A real Prometheus server (Debian's) for one test, scraping one target: its configuration and
// its storage in a fresh directory, its web interface and API on a free loopback port only,
// started and stopped by its own pid.
//
// Prometheus takes up a new target only at its service discovery's first update, about 5 s
// after it starts (there is no option for that): the first sample is there 5 to 6 s after
// Start(), later ones every ScrapeInterval.
#include "tests/support/ReservedPort.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempDirectory.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class TestPrometheus {
public:
    // Prometheus allows any interval; a short one lets a test see a new value soon. Its scrape
    // time-out is the same.
    static constexpr std::chrono::milliseconds ScrapeInterval{500};
    // How long a test waits for its first sample: the 5 s before the first scrape, with room
    // for a loaded machine.
    static constexpr std::chrono::milliseconds FirstSampleWithin{30000};
    static constexpr const char* JobName = "vevozi";

    // `target`: "host:port" whose /metrics Prometheus scrapes.
    explicit TestPrometheus(std::string target);

    // Starts Prometheus and waits until it says it is ready (/-/ready). False when it did not
    // come up; Log() says why.
    bool Start();
    void Stop() { server_.Stop(); }
    uint16_t Port() const { return port_; }
    std::string Log() const { return server_.Log(); }

    // The API's answer to an instant query (PromQL) as JSON text; empty when there was none.
    std::string Query(const std::string& promql) const;
    // The value of the one series the query returns now, as Prometheus writes it ("230.1");
    // nothing while it returns no series (nothing scraped yet), or more than one.
    std::optional<std::string> Value(const std::string& promql) const;
    // Waits until Value(promql) is `expected`; false when the time ran out first.
    bool WaitForValue(const std::string& promql, const std::string& expected, std::chrono::milliseconds within) const;
    // How many series the query returns now (none: a series gone stale, or a filter such as
    // "> 0" that no series passes); nothing when the query failed.
    std::optional<std::size_t> SeriesCount(const std::string& promql) const;
    // Waits until SeriesCount(promql) is `count`; false when the time ran out first.
    bool WaitForSeries(const std::string& promql, std::size_t count, std::chrono::milliseconds within) const;

private:
    bool WriteConfig() const;
    // Waits until `holds` does, looking a few times a scrape interval (a look is a query).
    template <typename Condition>
    bool WaitForQuery(Condition holds, std::chrono::milliseconds within) const;

    std::string target_;
    TempDirectory directory_;
    uint16_t port_ = 0;   // before its reservation, which sets it
    UniqueFd reservation_;
    ServerProcess server_;
};
