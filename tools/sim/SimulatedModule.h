#pragma once
// The energy-meter module as the host sees it over the wire: its registers, its readings and
// its answer to each request. Pure state and logic, no I/O and no lock: ModuleSimulator owns
// one and serialises every call.
#include "modbus/MeasurementRecord.h"
#include "modbus/ModbusProtocol.h"
#include "tools/sim/MeterModel.h"
#include "tools/sim/RtuFrame.h"

#include <array>
#include <functional>
#include <optional>

enum HoldingRegister : std::size_t {
    CurrentRatioReg = 0,
    AlarmPowerReg = 1,   // W
    AddressReg = 2,
    ModeReg = 3,         // not shown to the user; kept as written
    StdVoltageReg = 4,   // 0.1 V
    StdCurrentReg = 5,   // mA
    StdPowerReg = 6,     // 0.1 W
};

// Standard Modbus exception codes the module answers with.
enum ExceptionCode : uint8_t {
    IllegalFunction = 0x01,
    IllegalDataAddress = 0x02,
    IllegalDataValue = 0x03,
};

enum class AlarmMode { ByPower, ForcedOn, ForcedOff };

class SimulatedModule {
public:
    using Clock = MeterModel::Clock;
    using HoldingRegisters = std::array<uint16_t, modbus::ParameterRegisterCount>;
    using InternalRegisters = std::array<uint16_t, modbus::InternalRegisterCount>;

    // Asked before the module takes a new address: whether another module on the line has it.
    using AddressTaken = std::function<bool(uint8_t address)>;

    // A module at `address` (1..247) measuring the load of ProfileForAddress(address).
    explicit SimulatedModule(Clock::time_point start, uint8_t address = modbus::MinModuleAddress);

    uint8_t Address() const { return static_cast<uint8_t>(holding_[AddressReg]); }
    // Whether the module listens to this frame: the request address 0xF8 or its own.
    bool IsAddressedToMe(const Frame& request) const;
    // The reply to a request addressed to this module, CRC included. The request's CRC has
    // been checked already. A write of an address that `taken` says another module has is
    // refused (illegal data value): the two would answer together from then on.
    Frame Answer(const Frame& request, Clock::time_point now, const AddressTaken& taken = {});
    // An exception reply to `request`, without carrying it out.
    static Frame Refuse(const Frame& request, uint8_t code);

    uint16_t Holding(std::size_t reg) const { return holding_.at(reg); }
    void SetHolding(std::size_t reg, uint16_t value) { holding_.at(reg) = value; }
    uint16_t Internal(std::size_t reg) const { return internal_.at(reg); }
    void SetInternal(std::size_t reg, uint16_t value) { internal_.at(reg) = value; }
    uint32_t EnergyWh(Clock::time_point now) { return meter_.EnergyWh(now); }
    void SetEnergyWh(uint32_t wattHours, Clock::time_point now) { meter_.SetEnergyWh(wattHours, now); }
    void SetAlarmMode(AlarmMode mode) { alarmMode_ = mode; }
    // Fixed raw readings instead of the moving ones (the alarm mode still applies when forced).
    void SetScriptedReadings(std::optional<MeasurementValues> values) { scripted_ = values; }

private:
    // The ten input registers as the module sends them at `now`.
    std::array<uint16_t, modbus::MeasurementRegisterCount> InputRegisters(Clock::time_point now);
    Frame ReadRegisters(const Frame& request, std::size_t startIndex, const uint16_t* bank,
                        std::size_t bankSize) const;
    Frame WriteHolding(const Frame& request, const AddressTaken& taken);
    Frame WriteInternal(const Frame& request);
    MeasurementValues Readings(Clock::time_point now);
    uint16_t AlarmStatus(uint32_t powerTenthsW) const;

    MeterModel meter_;
    HoldingRegisters holding_;
    InternalRegisters internal_;
    AlarmMode alarmMode_ = AlarmMode::ByPower;
    std::optional<MeasurementValues> scripted_;
};
