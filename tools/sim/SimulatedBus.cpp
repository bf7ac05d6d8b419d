/*
 * Holds one station per module on the line and turns a checked request into what the line carries
 * back. Take fixes the listeners first, logs the request with each, lets each answer in station
 * order, and hands the replies with the baud rate to OnTheLine. Answer applies the station's fault
 * before the module sees the request and collects notices when an address write moves a module or
 * is refused. At finds a module by its current address, which writes can change.
 */
#include "tools/sim/SimulatedBus.h"

#include "tools/sim/BusCollision.h"

#include <algorithm>
#include <stdexcept>

namespace {
constexpr std::size_t FunctionIndex = 1;

std::string ModuleAt(uint8_t address)
{
    return "the module at address " + std::to_string(address);
}
} // namespace

std::string AddressListError(const std::vector<uint8_t>& addresses)
{
    if (addresses.empty())
        return "no module address";
    for (uint8_t address : addresses) {
        if (address < modbus::MinModuleAddress || address > modbus::MaxModuleAddress)
            return "address " + std::to_string(address) + " is not from " +
                   std::to_string(modbus::MinModuleAddress) + " to " + std::to_string(modbus::MaxModuleAddress);
        // Range is checked before duplicates, in list order: for {5, 0, 5} the answer is that 5
        // was given twice.
        if (std::count(addresses.begin(), addresses.end(), address) > 1)
            return "address " + std::to_string(address) + " given twice";
    }
    return {};
}

SimulatedBus::SimulatedBus(const std::vector<uint8_t>& addresses, Clock::time_point start)
{
    stations_.reserve(addresses.size());
    for (uint8_t address : addresses)
        stations_.emplace_back(start, address);
}

SimulatedBus::Outcome SimulatedBus::Take(const Frame& request, Clock::time_point now, int baudRate)
{
    // Who listens is settled before anyone answers: a module that a write moves onto the
    // request's address must not answer the request as well.
    std::vector<Station*> listeners;
    for (Station& station : stations_)
        if (station.module.IsAddressedToMe(request))
            listeners.push_back(&station);
    Outcome outcome;
    std::vector<LineReply> replies;
    for (Station* station : listeners) {
        // Logged before answering, so a request the fault refuses still shows in the log and
        // counts.
        station->log.Record(request);
        replies.push_back(Answer(*station, request, now, outcome.notices));
    }
    outcome.line = OnTheLine(std::move(replies), baudRate);
    return outcome;
}

LineReply SimulatedBus::Answer(Station& station, const Frame& request, Clock::time_point now,
                               std::vector<std::string>& notices)
{
    const Fault fault = station.faults.Take(request[FunctionIndex]);
    // A refused request never reaches the module, so its registers and energy stay unchanged.
    if (Refuses(fault))
        return Spoil(fault, SimulatedModule::Refuse(request, static_cast<uint8_t>(fault.value)));
    // Kept so the notice names the address the module had when it took the request.
    const uint8_t before = station.module.Address();
    const auto taken = [&](uint8_t address) {
        if (!HasOtherAt(address, station))
            return false;
        notices.push_back(ModuleAt(before) + " refused address " + std::to_string(address) + ", which " +
                          ModuleAt(address) + " has: two modules at one address answer together");
        return true;
    };
    Frame reply = station.module.Answer(request, now, taken);
    if (station.module.Address() != before)
        notices.push_back(ModuleAt(before) + " moved to address " + std::to_string(station.module.Address()));
    return Spoil(fault, std::move(reply));
}

bool SimulatedBus::HasOtherAt(uint8_t address, const Station& asking) const
{
    // The asking station is left out, so only a clash with another module counts.
    return std::any_of(stations_.begin(), stations_.end(), [&](const Station& s) {
        return &s != &asking && s.module.Address() == address;
    });
}

SimulatedBus::Station& SimulatedBus::At(uint8_t address)
{
    // With two modules at one address, set through raw register writes, the first in station order
    // is found.
    const auto found = std::find_if(stations_.begin(), stations_.end(),
                                    [address](const Station& s) { return s.module.Address() == address; });
    if (found == stations_.end())
        throw std::out_of_range("no simulated module at address " + std::to_string(address));
    return *found;
}
