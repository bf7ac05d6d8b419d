#pragma once
// Modbus RTU master for the energy-meter module. One request written whole, one reply read
// by its expected length and checked in one place (RtuExchange::ReceiveReply, which gives the
// order). Every operation returns an ExchangeResult (modbus/ExchangeResult.h): Ok, or the kind of
// failure with, apart from it, the module's exception code.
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

    ExchangeResult ReadMeasurement(MeasurementRecord& record) { return Traced(Exchange().ReadMeasurement(record)); }
    ExchangeResult ReadParameters(ParameterBlock& block) { return Traced(Exchange().ReadParameters(block)); }
    ExchangeResult ReadInternalParameters(InternalBlock& block)
    {
        return Traced(Exchange().ReadInternalParameters(block));
    }
    ExchangeResult WriteParameters(const ParameterPayload& payload)
    {
        return Traced(Exchange().WriteParameters(payload));
    }
    ExchangeResult WriteInternalParameters(const InternalPayload& payload)
    {
        return Traced(Exchange().WriteInternalParameters(payload));
    }
    ExchangeResult Calibrate() { return Traced(Exchange().Calibrate()); }
    ExchangeResult ResetEnergy() { return Traced(Exchange().ResetEnergy()); }

    // How long the module calibrates before it answers (3 s); call while no exchange runs.
    void SetCalibratePause(std::chrono::milliseconds pause) { calibratePause_ = pause; }
    // The module every request goes to from now on: modbus::RequestAddress (the default) for the
    // one module on the line, else 1..247 on a bus, whose replies must then come from it.
    // Call while no exchange runs.
    void SetAddress(uint8_t address) { address_ = address; }
    uint8_t Address() const { return address_; }

    // Every frame from now on goes to `trace` (nullptr: none). Call while no exchange runs.
    void SetTrace(FrameTrace* trace);
    // When the last operation's reply check decided, before its frame went to the trace: the
    // end of the exchange on the line, which a pause after it counts from.
    std::chrono::steady_clock::time_point LastExchangeEnd() const { return exchangeEnd_; }

    CSerial& Port() { return port_; }

private:
    modbus::RtuExchange<CSerial> Exchange()
    {
        return modbus::RtuExchange<CSerial>(port_, calibratePause_, &modbus::SleepFor, address_);
    }
    ExchangeResult Traced(const ExchangeResult& result);

    CSerial port_;
    std::chrono::milliseconds calibratePause_ = modbus::CalibratePause;
    uint8_t address_ = modbus::RequestAddress;
    FrameTrace* trace_ = nullptr;
    std::chrono::steady_clock::time_point exchangeEnd_;
};
