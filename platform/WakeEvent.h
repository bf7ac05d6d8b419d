#pragma once
// Lets other threads interrupt a thread's poll() (the publisher's, a writer's waiting for a
// blocked pipe): an eventfd that becomes readable.
#include "platform/UniqueFd.h"

class WakeEvent {
public:
    bool Open();
    // Any thread; never blocks.
    void Notify();
    // The waiting thread, after poll() saw Fd() readable.
    void Drain();
    int Fd() const { return fd_.Get(); }

private:
    UniqueFd fd_;
};
