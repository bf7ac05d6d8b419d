#pragma once
// Lets another thread interrupt the simulator thread's poll(): a byte on a pipe.
#include "tools/sim/UniqueFd.h"

class WakePipe {
public:
    bool Open();
    void Notify();
    void Drain();
    int ReadFd() const { return read_.Get(); }

private:
    UniqueFd read_;
    UniqueFd write_;
};
