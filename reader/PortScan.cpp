/*
 * Probes up to MaxProbedDevices serial devices in parallel. ScanDevices first builds one result
 * for each device and marks those that WhyLeftAlone names as skipped. It then starts one thread
 * for each remaining result; each thread has its own CModBusRtu and writes only into its own
 * ProbeResult. The threads are joined when the inner scope ends, before the results are returned,
 * and FormatProbeResult renders each result as a line.
 */
#include "reader/PortScan.h"

#include "modbus/CModBusRtu.h"
#include "reader/PortHolders.h"
#include "readings/FixedUnits.h"
#include "transport/DeviceName.h"

#include <array>
#include <thread>

namespace {
// The one quantity without a unit is named before its value instead.
constexpr const char* PowerFactorName = "PF ";
// A port the open finds held (an flock, exclusive mode) is someone else's too.
constexpr const char* HeldByAnother = "another program holds it (";

void Probe(uint32_t baudRate, ProbeResult& result)
{
    CModBusRtu modbus;
    if (!modbus.OpenPort(result.device.path, baudRate)) {
        result.result = ExchangeResult::Failed(ExchangeError::PortFailure);
        const PortError failure = modbus.Port().LastFailure();
        // A Busy open is reported as skipped, like a held port, rather than as an open failure:
        // text "x" becomes "another program holds it (x)".
        if (failure.kind == PortErrorKind::Busy)
            result.skipped = HeldByAnother + failure.text + ")";
        else
            result.openFailure = failure.text;
        return;
    }
    MeasurementRecord record{};
    result.result = modbus.ReadMeasurement(record);
    // Values are decoded only from a good reply; otherwise they stay default.
    if (result.result.Ok())
        result.values = DecodeMeasurement(record);
}

// Joins every probe however the scan is left.
class ProbeThreads {
public:
    ~ProbeThreads()
    {
        // Joining here keeps any std::thread from being destroyed while joinable, which would call
        // std::terminate, even when an exception leaves the scope.
        for (std::thread& t : threads_)
            t.join();
    }
    template <typename... Args>
    void Start(Args&&... args)
    {
        threads_.emplace_back(std::forward<Args>(args)...);
    }

private:
    std::vector<std::thread> threads_;
};
} // namespace

std::vector<ProbeResult> ScanDevices(const std::vector<SerialDevice>& devices, uint32_t baudRate,
                                     const SystemRoots& roots)
{
    std::vector<ProbeResult> results;
    // Devices past the limit get no result at all.
    for (std::size_t i = 0; i < devices.size() && i < MaxProbedDevices; ++i) {
        results.push_back(ProbeResult{devices[i], {}, {}, {}, WhyLeftAlone(devices[i].path, roots)});
        // A skipped port gets a PortFailure result without being opened, so Ok() is false for it.
        if (!results.back().skipped.empty())
            results.back().result = ExchangeResult::Failed(ExchangeError::PortFailure);
    }
    {
        // results must not grow or shrink from here until the scope closes, because each thread
        // holds a reference into it; the scope's end joins them all.
        ProbeThreads threads;
        for (ProbeResult& result : results)
            if (result.skipped.empty())
                threads.Start(Probe, baudRate, std::ref(result));
    }
    return results;
}

std::string FormatProbeResult(const ProbeResult& result)
{
    std::string line = PrintableDeviceName(result.device.path) + "  " + ComPortsText(result.device.comPorts) + "  ";
    // Checked in order: skipped, then not opened, then no answer, and only then the values.
    if (!result.skipped.empty())
        return line + "skipped: " + result.skipped;
    if (!result.openFailure.empty())
        return line + "not opened: " + result.openFailure;
    if (!result.result.Ok())
        return line + "no answer: " + ModbusStatusText(result.result);
    line += "module answered:";
    const auto values = FixedValues(result.values);
    for (const QuantityRow& row : Quantities) {
        const std::string& number = values[static_cast<std::size_t>(row.quantity)].number;
        // A row with an empty unit is written as "PF 0.96"; any other row puts its unit after the
        // number, as in "230.1 V".
        line += "  " + (*row.unit != '\0' ? number + " " + row.unit : PowerFactorName + number);
    }
    return line + "  alarm " + (result.values.AlarmOn() ? "on" : "off");
}
