#pragma once
// --scan: one measurement read to every listed device at once, each on a thread of its own
// with its own port, so that the scan takes about one read time-out however many devices
// there are. Ports that are someone else's are left alone and said to be (reader/PortHolders,
// and a port the open finds held); every port it opened is given back its line settings as it
// closes (transport/CSerial).
#include "modbus/ExchangeResult.h"
#include "modbus/MeasurementRecord.h"
#include "reader/SerialPortList.h"

#include <cstdint>
#include <string>
#include <vector>

struct ProbeResult {
    SerialDevice device;
    ExchangeResult result;          // Ok: a module answered
    MeasurementValues values;       // when it did
    std::string openFailure;        // why the device did not open; empty when it did
    std::string skipped;            // why it was left alone as someone else's; empty when probed
};

// At most this many devices are probed (one thread each).
constexpr std::size_t MaxProbedDevices = 255;

// One result a device, in the order given; blocks until every probe has ended.
std::vector<ProbeResult> ScanDevices(const std::vector<SerialDevice>& devices, uint32_t baudRate,
                                     const SystemRoots& roots);

// "/dev/ttyUSB0  COM1  module answered: 230.1 V  4.549 A  1007.8 W  0 Wh  50.0 Hz  PF 0.96  alarm off"
// "/dev/ttyS0  no COMn  no answer: no reply or reply too short"
// "/dev/ttyUSB1  COM2  not opened: 'open' failed with the following error: ..."
// "/dev/ttyS0  no COMn  skipped: the system console"
std::string FormatProbeResult(const ProbeResult& result);
