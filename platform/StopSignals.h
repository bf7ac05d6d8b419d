#pragma once
// A request to stop, from outside: on Linux SIGINT, SIGTERM, SIGHUP and SIGQUIT, taken
// synchronously instead of by a handler; on Windows Ctrl+C, Ctrl+Break and the console closing,
// through the console's control handler (platform/win32/StopSignals.cpp).
// Construct it first thing in main (after OpenStandardDescriptors), before any thread starts:
// on Linux threads inherit the blocked mask, so the signals can only ever reach the waits below
// and never kill the process half-way through its clean-up. On Windows the thread that
// constructs it is the one whose blocked writes a stop cuts short. One at a time.
//
// A stop is never taken off once it came: the waits and Fd() tell of it from then on, so a
// write that waits for a blocked output (platform/WholeWrite) ends on it as well as the wait
// between reads, before or after either saw it.
#include "platform/UniqueFd.h"

#include <chrono>
#ifndef _WIN32
#include <csignal>
#endif

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Waits until a stop signal arrives.
    void Wait();
    // Waits up to `duration`; true when a stop signal arrived (also one that came earlier).
    bool WaitFor(std::chrono::milliseconds duration);
    // Readable from the moment a stop signal arrives: for poll() beside an output, or on
    // Windows for WholeWrite's look between writes.
    int Fd() const { return stopFd_.Get(); }

private:
#ifndef _WIN32
    sigset_t stopSet_{};
    sigset_t previousMask_{};
#endif
    // Linux: a signalfd for the stop set; Windows: the read end of the pipe the control handler
    // writes to. Never read, so a stop stays told.
    UniqueFd stopFd_;
};
