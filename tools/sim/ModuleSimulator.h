#pragma once
// Simulated energy-meter modules on a pseudo-terminal, answering in their own thread, for
// tests, benchmarks and training without a module. The host opens DevicePath() as its serial
// device. One module by default; SimulatorOptions::addresses puts several on one RS-485 line.
//
// Threads: Start, Stop and Unplug belong to one controlling thread. Every other member may be
// called from any thread at any time; each takes effect from the next request on.
// Failures come back as false from Start, with Error() saying what went wrong.
#include "tools/sim/ModuleAccess.h"
#include "tools/sim/RequestFramer.h"
#include "tools/sim/SimulatorPty.h"
#include "platform/WakeEvent.h"
#include "transport/LineObserver.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct SimulatorOptions {
    std::string linkPath;   // a stable name for the line; empty: only the /dev/pts path
    int baudRate = 9600;    // sets the pace, the silence that ends a request, where replies collide
    bool paceLine = false;  // take as long as the real line would, on requests and replies
    // One module at each address (1..247, each once), all on one line: each answers at its own
    // address with its own readings (ProfileForAddress), parameters and energy, and all of
    // them at once at 0xF8, where their replies collide (BusCollision.h).
    std::vector<uint8_t> addresses{modbus::MinModuleAddress};
    // What a module did that the user should hear of (it moved to a new address, or refused one
    // that another module has), in words; called on the simulator's thread, when set.
    std::function<void(const std::string&)> notice = nullptr;
};

// The modules are set up and looked at through ModuleAccess: its members on the simulator
// itself reach every module (and read the first), At(address) reaches one. SimulatorShared
// comes first as a base, so that the modules exist before the access to them is set up.
class ModuleSimulator : private SimulatorShared, public ModuleAccess {
public:
    using Clock = SimulatedModule::Clock;

    explicit ModuleSimulator(SimulatorOptions options = {});
    ~ModuleSimulator();
    ModuleSimulator(const ModuleSimulator&) = delete;
    ModuleSimulator& operator=(const ModuleSimulator&) = delete;

    // Opens the line, publishes the link and starts answering.
    bool Start();
    // Stops answering, closes the line and removes the link. Harmless when not running.
    void Stop();
    const std::string& Error() const { return error_; }

    const std::string& SlavePath() const { return slavePath_; }
    const std::string& LinkPath() const { return linkPath_; }
    // What the host should open: the link when there is one, else the slave.
    const std::string& DevicePath() const { return linkPath_.empty() ? slavePath_ : linkPath_; }
    // Sees the bytes the module takes from the line (Received) and puts on it (Sent), each piece
    // as its system call moved it, on the simulator's thread. Set while not running; nullptr
    // removes it.
    void SetLineObserver(LineObserver* observer) { observer_ = observer; }

    // The module now at `address`: misbehaviour on purpose for it alone, its readings,
    // registers, energy and requests. Its members throw std::out_of_range once no module is at
    // the address (any longer).
    ModuleAccess At(uint8_t address) { return ModuleAccess(*this, address); }
    // The device vanishes for the host as an unplugged adapter does; it does not come back.
    // Returns once the line is closed.
    void Unplug();

private:
    void Run();
    void ReadLine(Clock::time_point arrivedAt);
    void HandleFrame(const Frame& request, Clock::time_point arrivedAt);
    void Transmit(const LineReply& reply, std::size_t requestBytes, Clock::time_point arrivedAt);
    bool PauseUntil(Clock::time_point until);
    void WriteToLine(const uint8_t* bytes, std::size_t count);
    void CloseLine();

    const SimulatorOptions options_;
    std::string error_;
    std::string slavePath_;
    std::string linkPath_;

    // Simulator thread only, between Start and Stop.
    LineObserver* observer_ = nullptr;
    SimulatorPty pty_;
    WakeEvent wake_;
    RequestFramer framer_;

    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> unplugRequested_{false};

    // Guarded by SimulatorShared::mutex, as the modules are.
    std::condition_variable lineClosed_;
    bool lineOpen_ = false;

    std::thread thread_;  // last: started after, and joined before, everything it uses goes
};
