#pragma once
// Modbus RTU master for the energy-meter module. One request written whole, one reply read
// by its expected length, checked by length and CRC. Every operation returns a status:
//   0 success, -1 port failure, -2 reply missing or short, -3 CRC mismatch,
//   1..255 the module's exception code.
// A read operation changes the caller's block only on status 0. Operations block the calling
// thread (a worker, never the window's) until the exchange ends.
#include "modbus/ModuleBlocks.h"
#include "modbus/RtuExchange.h"
#include "transport/CSerial.h"

#include <cstdint>
#include <string>

class CModBusRtu {
public:
    CModBusRtu() = default;
    virtual ~CModBusRtu();
    CModBusRtu(const CModBusRtu&) = delete;
    CModBusRtu& operator=(const CModBusRtu&) = delete;

    bool OpenPort(uint8_t portNumber, uint16_t baudRate);

    int ReadMeasurement(MeasurementRecord& record) { return Exchange().ReadMeasurement(record); }
    int ReadParameters(ParameterBlock& block) { return Exchange().ReadParameters(block); }
    int ReadInternalParameters(InternalBlock& block) { return Exchange().ReadInternalParameters(block); }
    int WriteParameters(const ParameterPayload& payload) { return Exchange().WriteParameters(payload); }
    int WriteInternalParameters(const InternalPayload& payload)
    {
        return Exchange().WriteInternalParameters(payload);
    }
    int Calibrate() { return Exchange().Calibrate(); }
    int ResetEnergy() { return Exchange().ResetEnergy(); }

    // Reads one reply of expectedLength bytes into buffer (which holds at least that many).
    // count receives what the body read delivered; it is left alone on an exception or
    // a failed read.
    int ReceiveReply(uint8_t* buffer, uint8_t expectedLength, uint8_t& count)
    {
        return Exchange().ReceiveReply(buffer, expectedLength, count);
    }

    CSerial& Port() { return port_; }

private:
    modbus::RtuExchange<CSerial> Exchange() { return modbus::RtuExchange<CSerial>(port_); }

    CSerial port_;
};

// Readable words for a status, for logs and the command-line reader.
std::string ModbusStatusText(int status);
