#pragma once
// SIGINT, SIGTERM, SIGHUP and SIGQUIT as a request to stop, taken synchronously instead of by a handler.
// Construct it first thing in main, before any thread starts: threads inherit the blocked
// mask, so the signals can only ever reach the waits below and never kill the process
// half-way through its clean-up.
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

private:
    sigset_t stopSet_{};
    sigset_t previousMask_{};
};
