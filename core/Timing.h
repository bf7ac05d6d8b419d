#pragma once
// Every pause and time-out of the program in one value, handed down from the edge: the
// programs use the defaults (the module's real timing); tests run the flows at a fraction of it.
#include "modbus/CModBusRtu.h"
#include "transport/PortTimeouts.h"

#include <chrono>

struct Timing {
    PortTimeouts port;                                  // every transfer's time-outs
    std::chrono::milliseconds calibratePause{modbus::CalibratePause};  // before the calibrate reply
    // The module's longest turnaround: after a failed exchange, the next request waits until
    // this long after the failed request, so that a late reply to it is dropped.
    std::chrono::milliseconds lateReplyLimit{modbus::LateReplyLimit};
    std::chrono::milliseconds turnPause{500};           // measuring: after each exchange
    std::chrono::milliseconds reopenPause{1000};        // measuring: after a failed read, port closed
};

// The master's part of the timing: its port's time-outs, the calibrate pause and the late
// reply's limit.
inline void ApplyTiming(CModBusRtu& master, const Timing& timing)
{
    master.Port().SetTimeouts(timing.port);
    master.SetCalibratePause(timing.calibratePause);
    master.SetLateReplyLimit(timing.lateReplyLimit);
}
