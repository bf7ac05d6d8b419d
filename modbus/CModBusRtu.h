#pragma once
// Modbus RTU master for the energy-meter module. One request written whole, one reply read
// by its expected length and checked in one place (RtuExchange::ReceiveReply, which gives the
// order). Every operation returns a status of modbus/ModbusStatus.h: 0 success, a negative
// status for a failed exchange, 1..255 the module's exception code.
// A read operation changes the caller's block only on status 0. Operations block the calling
// thread (a worker, never the window's) until the exchange ends.
#include "modbus/FrameTrace.h"
#include "modbus/ModbusStatus.h"
#include "modbus/ModuleBlocks.h"
#include "modbus/RtuExchange.h"
#include "transport/CSerial.h"

#include <chrono>
#include <cstdint>

// The name the program has always given its Modbus master.
class CModBusRtu {
public:
    CModBusRtu() = default;
    ~CModBusRtu();
    CModBusRtu(const CModBusRtu&) = delete;
    CModBusRtu& operator=(const CModBusRtu&) = delete;

    bool OpenPort(uint8_t portNumber, uint32_t baudRate);

    int ReadMeasurement(MeasurementRecord& record) { return Traced(Exchange().ReadMeasurement(record)); }
    int ReadParameters(ParameterBlock& block) { return Traced(Exchange().ReadParameters(block)); }
    int ReadInternalParameters(InternalBlock& block)
    {
        return Traced(Exchange().ReadInternalParameters(block));
    }
    int WriteParameters(const ParameterPayload& payload) { return Traced(Exchange().WriteParameters(payload)); }
    int WriteInternalParameters(const InternalPayload& payload)
    {
        return Traced(Exchange().WriteInternalParameters(payload));
    }
    int Calibrate() { return Traced(Exchange().Calibrate()); }
    int ResetEnergy() { return Traced(Exchange().ResetEnergy()); }

    // Every frame from now on goes to `trace` (nullptr: none). Call while no exchange runs.
    void SetTrace(FrameTrace* trace);
    // When the last operation's reply check decided, before its frame went to the trace: the
    // end of the exchange on the line, which a pause after it counts from.
    std::chrono::steady_clock::time_point LastExchangeEnd() const { return exchangeEnd_; }

    CSerial& Port() { return port_; }

private:
    modbus::RtuExchange<CSerial> Exchange() { return modbus::RtuExchange<CSerial>(port_); }
    int Traced(int status);

    CSerial port_;
    FrameTrace* trace_ = nullptr;
    std::chrono::steady_clock::time_point exchangeEnd_;
};
