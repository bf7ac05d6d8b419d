#pragma once
// While it lives, the calling thread's timed waits end as close to their time as the system
// lets them: on Linux the thread's timer slack is 1 ns (the kernel's default lets a wait run
// up to 50 us long); on Windows the system timer ticks every millisecond (timeBeginPeriod)
// instead of every 15.6 ms, which the serial driver's time-outs follow as well.
class PreciseWakeups {
public:
    PreciseWakeups();
    ~PreciseWakeups();
    PreciseWakeups(const PreciseWakeups&) = delete;
    PreciseWakeups& operator=(const PreciseWakeups&) = delete;
};
