#pragma once
// The measuring worker's procedure: while the measuring flag is set, read, then pause (500 ms)
// counted from the end of the exchange (a turn is the exchange plus the pause); ride out a
// failed read by closing, waiting (1000 ms) and reopening, and give up on the third failure in
// a row. The pauses come from the Timing it is given.
// The port is closed on every way out. Clearing the flag ends the loop once the exchange under
// way is over: the pauses end at once. The view hears how measuring ended before the failure's
// box, which waits for the user.
#include "core/IMainView.h"
#include "core/MeasuringFlag.h"
#include "core/PortSettings.h"
#include "core/Timing.h"
#include "modbus/CModBusRtu.h"

#include <chrono>
#include <cstdint>
#include <string>

class MeasurementLoop {
public:
    static constexpr uint8_t FailuresBeforeGivingUp = 3;

    MeasurementLoop(CModBusRtu& master, const LineSettings& line, const MeasuringFlag& measuring,
                    IMainView& view, const Timing& timing = {});
    MeasuringEnd Run();

private:
    // Until the flag clears or measuring fails; the port is closed on return. `failureDetails`
    // receives the failure's cause.
    MeasuringEnd Measure(std::string& failureDetails);
    using Clock = MeasuringFlag::Clock;
    // One read and what follows it; returns when the turn's pause starts to count.
    Clock::time_point Turn(uint8_t& failures);
    void NoteFailure(uint8_t failures, const ExchangeResult& result);
    bool Measuring() const { return measuring_.load(); }

    CModBusRtu& master_;
    const LineSettings line_;
    const Timing timing_;
    const MeasuringFlag& measuring_;
    IMainView& view_;
    // The failed reads in a row (and failed reopens), each on a line of its own that begins
    // with its line break, for the details of "Failed to read!".
    std::string tries_;
};
