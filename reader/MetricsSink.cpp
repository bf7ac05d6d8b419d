/*
 * Keeps one ModuleMetrics for each module and renders the whole Prometheus exposition again after
 * each reading, handing it to the server. Begin starts the server and publishes the counters at
 * zero; Take updates the reading's module and publishes; End stops the server.
 */
#include "reader/MetricsSink.h"

#include "modbus/ModbusProtocol.h"

#include <algorithm>

MetricsSink::MetricsSink(MetricsServerSettings server, const std::vector<BusModule>& modules, std::string port)
    : server_(std::move(server)), port_(std::move(port))
{
    for (const BusModule& module : modules)
        modules_.push_back(ModuleMetrics{module, 0, {}, std::nullopt, std::nullopt});
    // With no bus modules, one entry at modbus::RequestAddress stands for the single module on the
    // line. This keeps modules_ non-empty, so front() in ModuleOf always has an element.
    if (modules_.empty())
        modules_.push_back(ModuleMetrics{BusModule{modbus::RequestAddress, {}, {}}, 0, {}, std::nullopt, std::nullopt});
}

SinkResult MetricsSink::Begin()
{
    const ListenError error = server_.Start();
    // When listening fails nothing is published, and the listen error's text is returned as the
    // failure.
    if (error.kind != ListenErrorKind::None)
        return {SinkStatus::OutputFailed, error.text};
    server_.Publish(FormatExposition(modules_, port_));
    return {};
}

SinkResult MetricsSink::Take(const Reading& reading)
{
    ModuleOf(reading).Record(reading);
    server_.Publish(FormatExposition(modules_, port_));
    return {};
}

void MetricsSink::End()
{
    server_.Stop();
}

ModuleMetrics& MetricsSink::ModuleOf(const Reading& reading)
{
    // The one module on the line has no module in its readings; it is the only one then.
    if (!reading.module)
        return modules_.front();
    const auto module = std::find_if(modules_.begin(), modules_.end(), [&](const ModuleMetrics& m) {
        return m.module.address == reading.module->address;
    });
    // A reading whose address matches no module is recorded on the first module rather than
    // dropped.
    return module != modules_.end() ? *module : modules_.front();
}
