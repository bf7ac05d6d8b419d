#pragma once
// The reader's line to the module, or to the modules of a bus, kept usable through faults as
// the window keeps its own: after a round of reads in which no module answered, or a transfer
// the port failed, the port is closed, so that the next read opens it afresh (a fresh open
// clears what the fault left in the driver); a port that does not open is tried again at the
// next read, so an adapter unplugged and plugged back in is picked up again. A reopen reaches
// the line the first open reached, or fails (CSerial::Reopen). One module of a bus that does not
// answer while others do says nothing about the line: the port stays open.
#include "modbus/CModBusRtu.h"
#include "transport/PortError.h"
#include "transport/PortName.h"

#include <cstdint>

class MeterLine {
public:
    // `modbus` must outlive the line; it may have a trace set.
    MeterLine(CModBusRtu& modbus, PortName port, uint32_t baudRate);

    // The first open, before any read; false with OpenFailure() set.
    bool Open();
    // One measurement read of the module at `address` (modbus::RequestAddress: the one module
    // on the line), opening the port first when a fault closed it. A port that did not open, or
    // failed the transfer, makes a PortFailure with PortFailure() saying why, and the port is
    // closed.
    ExchangeResult ReadMeasurement(uint8_t address, MeasurementRecord& record);
    // A round of reads ended; none answered: the port is closed.
    void EndRound(bool anyAnswered);

    // Why the last open failed; kind None after a good open.
    const PortError& OpenFailure() const { return openFailure_; }
    // Why the last read was a port failure (the open or the transfer); kind None when it was not.
    const PortError& PortFailure() const { return portFailure_; }
    // Whether the last read's port failure was the port not opening.
    bool NotOpened() const { return notOpened_; }
    // Whether the last read opened the port again (a fault had closed it) and managed it.
    bool Reopened() const { return reopened_; }
    const PortName& Port() const { return port_; }

private:
    bool Opened(bool opened);

    CModBusRtu& modbus_;
    PortName port_;
    uint32_t baudRate_;
    PortError openFailure_;
    PortError portFailure_;
    bool notOpened_ = false;
    bool reopened_ = false;
};
