#pragma once
// Modbus RTU master for the energy-meter module. One request written whole, one reply read
// by its expected length and checked in one place (RtuExchange::ReceiveReply, which gives the
// order), the line kept quiet around it as RtuExchange.h says. Every operation returns an
// ExchangeResult (modbus/ExchangeResult.h): Ok, or the kind of failure with, apart from it, the
// module's exception code.
// A read operation changes the caller's block only on success. Operations block the calling
// thread (a worker, never the window's) until the exchange ends.
#include "modbus/FrameTrace.h"
#include "modbus/ExchangeResult.h"
#include "modbus/ModuleBlocks.h"
#include "modbus/RtuExchange.h"
#include "transport/CSerial.h"

#include <chrono>
#include <cstdint>
#include <string>

// The name the program has always given its Modbus master.
class CModBusRtu {
public:
    CModBusRtu() = default;
    ~CModBusRtu();
    CModBusRtu(const CModBusRtu&) = delete;
    CModBusRtu& operator=(const CModBusRtu&) = delete;

    // Opens the device at `devicePath` at `baudRate`, 8N1, with the port's time-outs.
    bool OpenPort(const std::string& devicePath, uint32_t baudRate);

    ExchangeResult ReadMeasurement(MeasurementRecord& record) { return Exchange().ReadMeasurement(record); }
    ExchangeResult ReadParameters(ParameterBlock& block) { return Exchange().ReadParameters(block); }
    ExchangeResult ReadInternalParameters(InternalBlock& block) { return Exchange().ReadInternalParameters(block); }
    ExchangeResult WriteParameters(const ParameterPayload& payload) { return Exchange().WriteParameters(payload); }
    ExchangeResult WriteInternalParameters(const InternalPayload& payload)
    {
        return Exchange().WriteInternalParameters(payload);
    }
    ExchangeResult Calibrate() { return Exchange().Calibrate(); }
    ExchangeResult ResetEnergy() { return Exchange().ResetEnergy(); }

    // How long the module calibrates before it answers (3 s); call while no exchange runs.
    void SetCalibratePause(std::chrono::milliseconds pause) { timing_.calibratePause = pause; }
    // The module's longest turnaround (2 s): after a failed exchange the next request waits
    // until that long after the failed one, so that its late reply is dropped, not believed.
    // Call while no exchange runs.
    void SetLateReplyLimit(std::chrono::milliseconds limit) { timing_.lateReplyLimit = limit; }
    // The module every request goes to from now on: modbus::RequestAddress (the default) for the
    // one module on the line, else 1..247 on a bus, whose replies must then come from it.
    // Call while no exchange runs.
    void SetAddress(uint8_t address) { exchange_.SetAddress(address); }
    uint8_t Address() const { return exchange_.Address(); }

    // Every frame from now on goes to `trace` (nullptr: none). Call while no exchange runs.
    void SetTrace(FrameTrace* trace);
    // When the last operation's reply check decided, before its frames went to the trace: the
    // end of the exchange on the line, which a pause after it counts from.
    std::chrono::steady_clock::time_point LastExchangeEnd() const { return exchange_.LastExchangeEnd(); }

    CSerial& Port() { return port_; }

private:
    // The exchange with the line's timing as it stands: its speed's silence, its port's
    // read interval.
    modbus::RtuExchange<CSerial>& Exchange();

    CSerial port_;
    modbus::ExchangeTiming timing_;
    modbus::RtuExchange<CSerial> exchange_{port_};   // after port_: it holds on to it
};
