/*
 * Probes bus addresses one after another on a single opened port and records every address where
 * something came back, then renders a line for each probe and a summary. ScanBus opens the port
 * and asks each address for its parameter block. It ends early on a stop or a port failure, and
 * closes the port before returning. FormatAddressProbe and BusScanSummary only read the resulting
 * BusScanResult.
 */
#include "reader/BusScan.h"

#include "core/ParameterConversion.h"

#include <algorithm>
#include <cstdio>

BusScanResult ScanBus(CModBusRtu& modbus, const std::string& devicePath, uint32_t baudRate,
                      const std::vector<uint8_t>& addresses, const ScanStop& stop)
{
    BusScanResult scan;
    const auto start = std::chrono::steady_clock::now();
    scan.opened = modbus.OpenPort(devicePath, baudRate);
    // A failed open returns at once, with asked and took still zero and no port to close.
    if (!scan.opened) {
        scan.failure = modbus.Port().LastFailure();
        return scan;
    }
    for (uint8_t address : addresses) {
        // The stop is checked only before an address, so an exchange already begun runs to its
        // end.
        if (stop())
            break;
        modbus.SetAddress(address);
        ParameterBlock block{};
        const ExchangeResult result = modbus.ReadParameters(block);
        // Counted before the failure check, so an address whose transfer failed the port is
        // included in asked but not in probes.
        ++scan.asked;
        // A port failure ends the loop with its reason kept; the port is still closed below.
        if (result.error == ExchangeError::PortFailure) {
            scan.failure = modbus.Port().LastFailure();
            break;
        }
        // Only NoReply is left out. A faulty reply such as a CRC mismatch is kept with empty
        // parameters, so it can be reported as something present.
        if (result.error != ExchangeError::NoReply)
            scan.probes.push_back({address, result, result.Ok() ? ParametersFromBlock(block) : ParameterValues{}});
    }
    // Reached on every path after a good open, including both breaks.
    modbus.Port().Close();
    scan.took = std::chrono::steady_clock::now() - start;
    return scan;
}

std::string FormatAddressProbe(const AddressProbe& probe)
{
    const std::string address = "address " + std::to_string(probe.address);
    if (!probe.result.Ok())
        return address + "  faulty reply: " + ModbusStatusText(probe.result);
    return address + "  alarm power " + std::to_string(probe.parameters.alarmPower) + " W  current ratio " +
           std::to_string(probe.parameters.currentRatio);
}

std::string BusScanSummary(const BusScanResult& result, uint32_t baudRate)
{
    // Only Ok probes count as answered. For example, 2 good replies and 1 CRC mismatch out of 247
    // asked give "2 modules answered of 247 addresses".
    const auto answered = std::count_if(result.probes.begin(), result.probes.end(),
                                        [](const AddressProbe& p) { return p.result.Ok(); });
    char seconds[32];
    // One decimal: a scan of 11.24 s prints "11.2 s".
    std::snprintf(seconds, sizeof seconds, "%.1f s", std::chrono::duration<double>(result.took).count());
    return "vevozi-read: " + std::to_string(answered) + (answered == 1 ? " module" : " modules") + " answered of " +
           std::to_string(result.asked) + (result.asked == 1 ? " address" : " addresses") + " asked at " +
           std::to_string(baudRate) + " baud in " + seconds;
}
