#pragma once
// The modules on one simulated RS-485 line, each at its own address with its own readings,
// parameters, energy, fault and request log, and what the line carries back for a request:
// silence when no module listens, the one reply, or the collision of several (BusCollision.h).
// Pure state and logic, no I/O and no lock: ModuleSimulator owns one and serialises every call.
#include "tools/sim/FaultInjector.h"
#include "tools/sim/RequestLog.h"
#include "tools/sim/SimulatedModule.h"

#include <string>
#include <vector>

// What is wrong with `addresses` for the modules of one line (none, one outside 1..247, one
// given twice); empty when nothing is.
std::string AddressListError(const std::vector<uint8_t>& addresses);

class SimulatedBus {
public:
    using Clock = SimulatedModule::Clock;

    // One module on the line, with the fault it plays and the requests it took.
    struct Station {
        Station(Clock::time_point start, uint8_t address) : module(start, address) {}
        SimulatedModule module;
        FaultInjector faults;
        RequestLog log;
    };

    // What one request brought about.
    struct Outcome {
        std::vector<LineReply> line;       // the transmissions, earliest first; none: silence
        std::vector<std::string> notices;  // a module that moved to a new address or refused one
    };

    // One module at each of `addresses`, in that order.
    SimulatedBus(const std::vector<uint8_t>& addresses, Clock::time_point start);

    // Every module the request is addressed to (0xF8: all of them) takes it, carries it out
    // unless its fault refuses it, and answers. The request's CRC has been checked already.
    Outcome Take(const Frame& request, Clock::time_point now, int baudRate);

    // The module now at `address`; std::out_of_range when none is.
    Station& At(uint8_t address);
    std::vector<Station>& Stations() { return stations_; }

private:
    LineReply Answer(Station& station, const Frame& request, Clock::time_point now,
                     std::vector<std::string>& notices);
    bool HasOtherAt(uint8_t address, const Station& asking) const;

    std::vector<Station> stations_;
};
