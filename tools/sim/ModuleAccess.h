#pragma once
// Setting up and looking at the simulated modules while the simulator runs: either every module
// on the line at once (ModuleSimulator's own members, as with the one module of old) or the
// one module at an address (ModuleSimulator::At). Each member takes the simulator's lock and
// takes effect from the next request on; any thread may call it at any time.
#include "tools/sim/Fault.h"
#include "tools/sim/SimulatedBus.h"

#include <mutex>
#include <optional>
#include <vector>

// The modules and the lock that guards them, shared by the simulator's thread and the
// threads that set the modules up and look at them.
struct SimulatorShared {
    SimulatorShared(const std::vector<uint8_t>& addresses, SimulatedBus::Clock::time_point start)
        : bus(addresses, start)
    {
    }
    // Never held while waiting or writing to the line.
    mutable std::mutex mutex;
    SimulatedBus bus;
};

class ModuleAccess {
public:
    // Setters change every module chosen; getters read the module at the address, or, for
    // every module, the first on the line (the only one unless a bus was asked for). An
    // address that no module has (any longer) throws std::out_of_range.
    void SetFault(const Fault& fault);
    void ClearFault();
    void SetAlarmMode(AlarmMode mode);
    void SetScriptedReadings(const MeasurementValues& values);
    void ClearScriptedReadings();

    uint16_t HoldingRegister(std::size_t reg) const;
    // Raw, for tests: a module's address written here is not checked against the others'.
    void SetHoldingRegister(std::size_t reg, uint16_t value);
    uint16_t InternalRegister(std::size_t reg) const;
    void SetInternalRegister(std::size_t reg, uint16_t value);
    uint32_t EnergyWh();
    void SetEnergyWh(uint32_t wattHours);

    // The requests the module took, exact bytes, oldest first (the most recent
    // RequestLog::MaxFrames); a request to 0xF8 on a bus is taken by every module.
    std::vector<Frame> ReceivedRequests() const;
    unsigned RequestCount(uint8_t function) const;

protected:
    // `address` empty: every module.
    ModuleAccess(SimulatorShared& shared, std::optional<uint8_t> address) : shared_(&shared), address_(address) {}

private:
    friend class ModuleSimulator;
    using Station = SimulatedBus::Station;

    template <typename Step>
    void Change(Step change) const;
    template <typename Step>
    auto Look(Step look) const;

    SimulatorShared* shared_;
    std::optional<uint8_t> address_;
};
