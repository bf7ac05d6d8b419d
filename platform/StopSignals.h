#pragma once
// SIGINT, SIGTERM, SIGHUP and SIGQUIT as a request to stop, taken synchronously instead of by a handler.
// Construct it first thing in main (after OpenStandardDescriptors), before any thread starts:
// threads inherit the blocked mask, so the signals can only ever reach the waits below and
// never kill the process half-way through its clean-up.
//
// A stop is never taken off once it came: the waits and Fd() tell of it from then on, so a
// write that waits for a blocked output (platform/WholeWrite) ends on it as well as the wait
// between reads, before or after either saw it.
#include "platform/UniqueFd.h"

#include <chrono>
#include <csignal>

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
    // Readable (POLLIN) from the moment a stop signal arrives: for poll() beside an output.
    int Fd() const { return signals_.Get(); }

private:
    sigset_t stopSet_{};
    sigset_t previousMask_{};
    UniqueFd signals_;   // a signalfd for the stop set; never read, so a stop stays pending
};
