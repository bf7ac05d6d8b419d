#pragma once
// Lets other threads interrupt the publisher thread's poll(): an eventfd that becomes readable.
#include "platform/UniqueFd.h"

class WakeEvent {
public:
    bool Open();
    // Any thread; never blocks.
    void Notify();
    // The publisher thread, after poll() saw Fd() readable.
    void Drain();
    int Fd() const { return fd_.Get(); }

private:
    UniqueFd fd_;
};
