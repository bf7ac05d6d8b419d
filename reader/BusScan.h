#pragma once
// --scan --address LIST: which addresses of a bus answer, on one port at one line speed. Each
// address in turn is asked for its parameter block with the bus's short time-outs
// (BusTiming.h: 45 ms for an address where nothing answers at 9600 baud, so all 247 take
// about 11 s), and each module that answers is told with its parameters.
#include "core/ParameterValues.h"
#include "modbus/CModBusRtu.h"
#include "transport/PortError.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What came back from one address; addresses where nothing came are left out.
struct AddressProbe {
    uint8_t address = 0;
    ExchangeResult result;        // Ok: a module answered
    ParameterValues parameters;   // when it did
};

struct BusScanResult {
    bool opened = false;
    PortError failure;                  // why the port did not open, or failed a transfer
    std::vector<AddressProbe> probes;   // in the order asked
    std::size_t asked = 0;              // addresses asked before the scan ended
    std::chrono::steady_clock::duration took{};
};

// True as soon as a stop is asked for; the scan ends before the next address.
using ScanStop = std::function<bool()>;

// `modbus` has its time-outs (and trace) set; the port is closed again at the end.
BusScanResult ScanBus(CModBusRtu& modbus, const std::string& devicePath, uint32_t baudRate,
                      const std::vector<uint8_t>& addresses, const ScanStop& stop);

// "address 3  alarm power 2300 W  current ratio 1", or
// "address 9  faulty reply: CRC mismatch" for something there that did not answer as a module.
std::string FormatAddressProbe(const AddressProbe& probe);
// "vevozi-read: 2 modules answered of 247 addresses asked at 9600 baud in 11.2 s"
std::string BusScanSummary(const BusScanResult& result, uint32_t baudRate);
