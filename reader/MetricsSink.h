#pragma once
// The readings for Prometheus as well (--listen): each module's newest values, its read and
// failure counters and the time of its last good read, served at /metrics (MetricsServer). Each
// reading updates its module and renders the whole exposition on the run's thread, which hands
// the text over and goes on: a scrape gets the newest text without waiting for the serial line,
// and no client, however slow or hostile, holds up a read.
#include "outputs/MetricsExposition.h"
#include "outputs/MetricsServer.h"
#include "reader/ReadingSink.h"

#include <vector>

class MetricsSink final : public ReadingSink {
public:
    // `modules`: those of a bus in the order read, as ReadingRun takes them (empty: the one
    // module on the line, at 0xF8); `port`: the device they are read through, a label.
    MetricsSink(MetricsServerSettings server, const std::vector<BusModule>& modules, std::string port);

    // Listens, and serves every module with its counters at zero; OutputFailed with why when it
    // cannot listen (the port in use ...).
    SinkResult Begin() override;
    SinkResult Take(const Reading& reading) override;
    // Stops serving.
    void End() override;
    // The port listened on (the one the system chose for port 0); 0 when not serving.
    uint16_t Port() const { return server_.Port(); }

private:
    ModuleMetrics& ModuleOf(const Reading& reading);

    MetricsServer server_;
    std::vector<ModuleMetrics> modules_;
    std::string port_;
};
