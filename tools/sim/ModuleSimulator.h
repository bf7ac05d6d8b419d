#pragma once
// A simulated energy-meter module on a pseudo-terminal, answering in its own thread, for tests,
// benchmarks and training without a module. The host opens DevicePath() as its serial device.
//
// Threads: Start, Stop and Unplug belong to one controlling thread. Every other member may be
// called from any thread at any time; each takes effect from the next request on.
// Failures come back as false from Start, with Error() saying what went wrong.
#include "modbus/MeasurementRecord.h"
#include "tools/sim/Fault.h"
#include "tools/sim/FaultInjector.h"
#include "tools/sim/RequestFramer.h"
#include "tools/sim/RequestLog.h"
#include "tools/sim/SimulatedModule.h"
#include "tools/sim/SimulatorPty.h"
#include "platform/WakeEvent.h"
#include "transport/LineObserver.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SimulatorOptions {
    std::string linkPath;   // a stable name for the line; empty: only the /dev/pts path
    int baudRate = 9600;    // sets the pace and the silence that ends a request
    bool paceLine = false;  // take as long as the real line would, on requests and replies
};

class ModuleSimulator {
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

    // Misbehaviour on purpose; one fault at a time, the latest replaces the one before.
    void SetFault(const Fault& fault);
    void ClearFault();
    void SetAlarmMode(AlarmMode mode);
    void SetScriptedReadings(const MeasurementValues& values);
    void ClearScriptedReadings();
    // The device vanishes for the host as an unplugged adapter does; it does not come back.
    // Returns once the line is closed.
    void Unplug();

    uint16_t HoldingRegister(std::size_t reg) const;
    void SetHoldingRegister(std::size_t reg, uint16_t value);
    uint16_t InternalRegister(std::size_t reg) const;
    void SetInternalRegister(std::size_t reg, uint16_t value);
    uint32_t EnergyWh();
    void SetEnergyWh(uint32_t wattHours);

    // The requests taken, exact bytes, oldest first (the most recent RequestLog::MaxFrames).
    std::vector<Frame> ReceivedRequests() const;
    unsigned RequestCount(uint8_t function) const;

private:
    void Run();
    void ReadLine(Clock::time_point arrivedAt);
    void HandleFrame(const Frame& request, Clock::time_point arrivedAt);
    LineReply Reply(const Frame& request);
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

    // Guards everything below; never held while waiting or writing to the line.
    mutable std::mutex mutex_;
    std::condition_variable lineClosed_;
    bool lineOpen_ = false;
    SimulatedModule module_;
    FaultInjector faults_;
    RequestLog log_;

    std::thread thread_;  // last: started after, and joined before, everything it uses goes
};
