#pragma once
// Lets other threads interrupt a thread's wait (the publisher's, a writer's waiting for a
// blocked pipe): a descriptor that becomes readable. On Linux an eventfd, for poll(); on
// Windows the read end of a pipe of the C runtime, which WholeWrite looks at between writes
// (platform/win32/PipeReadable.h).
#include "platform/UniqueFd.h"

class WakeEvent {
public:
    bool Open();
    // Any thread; never blocks.
    void Notify();
    // The waiting thread, after it saw Fd() readable.
    void Drain();
    int Fd() const { return fd_.Get(); }

private:
    UniqueFd fd_;
#ifdef _WIN32
    UniqueFd notifyFd_;   // the pipe's write end
#endif
};
