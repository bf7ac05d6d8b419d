#pragma once
// The module's timing at a fraction of real time, for tests that run the flows against a peer
// that answers at once or not at all: time-outs and the late reply's limit a fifth, pauses a
// tenth. The read interval stays as it is: it is what tells a reply's end on a loaded machine.
#include "core/Timing.h"

inline Timing FastTiming()
{
    using std::chrono::milliseconds;
    Timing t;
    t.port.readTotalConstant = milliseconds(200);
    t.port.readTotalPerByte = milliseconds(4);
    t.port.writeTotalConstant = milliseconds(200);
    t.port.writeTotalPerByte = milliseconds(2);
    t.calibratePause = milliseconds(300);
    t.lateReplyLimit = milliseconds(400);
    t.turnPause = milliseconds(50);
    t.reopenPause = milliseconds(100);
    return t;
}
