/*
 * Gives a caller a handle on the simulated modules of a shared bus. Every call runs under the
 * shared mutex. Changes go to the station at address_, or to every station when address_ is empty.
 * Reads come from the station at address_, or from the first station when it is empty.
 */
#include "tools/sim/ModuleAccess.h"

template <typename Step>
void ModuleAccess::Change(Step change) const
{
    // Held for the whole step, so no other holder of this mutex sees the bus halfway through a
    // change to all stations.
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (address_) {
        change(shared_->bus.At(*address_));
        return;
    }
    for (Station& station : shared_->bus.Stations())
        change(station);
}

template <typename Step>
auto ModuleAccess::Look(Step look) const
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    // Look returns by value, so what the caller gets stays valid after the lock is released.
    return look(address_ ? shared_->bus.At(*address_) : shared_->bus.Stations().at(0));
}

void ModuleAccess::SetFault(const Fault& fault)
{
    Change([&](Station& s) { s.faults.Set(fault); });
}

void ModuleAccess::ClearFault()
{
    Change([](Station& s) { s.faults.Clear(); });
}

void ModuleAccess::SetAlarmMode(AlarmMode mode)
{
    Change([mode](Station& s) { s.module.SetAlarmMode(mode); });
}

void ModuleAccess::SetScriptedReadings(const MeasurementValues& values)
{
    Change([&](Station& s) { s.module.SetScriptedReadings(values); });
}

void ModuleAccess::ClearScriptedReadings()
{
    Change([](Station& s) { s.module.SetScriptedReadings(std::nullopt); });
}

uint16_t ModuleAccess::HoldingRegister(std::size_t reg) const
{
    return Look([reg](const Station& s) { return s.module.Holding(reg); });
}

void ModuleAccess::SetHoldingRegister(std::size_t reg, uint16_t value)
{
    Change([=](Station& s) { s.module.SetHolding(reg, value); });
}

uint16_t ModuleAccess::InternalRegister(std::size_t reg) const
{
    return Look([reg](const Station& s) { return s.module.Internal(reg); });
}

void ModuleAccess::SetInternalRegister(std::size_t reg, uint16_t value)
{
    Change([=](Station& s) { s.module.SetInternal(reg, value); });
}

uint32_t ModuleAccess::EnergyWh()
{
    // Reading the energy changes the station's state, so the lambda takes a non-const Station and
    // this method cannot be const.
    return Look([](Station& s) { return s.module.EnergyWh(SimulatedBus::Clock::now()); });
}

void ModuleAccess::SetEnergyWh(uint32_t wattHours)
{
    // The clock is read inside the lock, once for each station.
    Change([wattHours](Station& s) { s.module.SetEnergyWh(wattHours, SimulatedBus::Clock::now()); });
}

std::vector<Frame> ModuleAccess::ReceivedRequests() const
{
    // The received frames come back as a copy taken under the lock.
    return Look([](const Station& s) { return s.log.Frames(); });
}

unsigned ModuleAccess::RequestCount(uint8_t function) const
{
    return Look([function](const Station& s) { return s.log.Count(function); });
}
