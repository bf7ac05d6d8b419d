#pragma once
// The simulated module read every 500 ms for the last day, until now: each read's two frames on the
// wire and its reading, a read that fails (no reply) now and then as on a real line. For the
// benchmarks that fill the trend and the bus monitor as a day of measuring would, without
// waiting a day.
#include "modbus/FrameTrace.h"
#include "readings/Reading.h"
#include "tools/sim/MeterModel.h"
#include "tools/sim/SimulatedModule.h"

class SessionTools;

struct SimulatedExchange {
    TracedFrame request;
    TracedFrame reply;
    Reading reading;
};

class SimulatedDay {
public:
    static constexpr std::chrono::milliseconds ReadPeriod{500};
    static constexpr std::size_t FailedReadEvery = 1000;

    SimulatedDay();

    // The next read; after a day's worth they go on into the future at the same pace.
    SimulatedExchange Next();
    // Hands `span` of reads (a day at most) to `tools` as the main window hands over the
    // worker's, running the event loop after every `readsPerLook` of them so that the open
    // windows draw.
    void Feed(SessionTools& tools, std::chrono::hours span, std::size_t readsPerLook);

private:
    MeterModel::Clock::time_point start_;           // the module's clock
    std::chrono::steady_clock::time_point monotonicStart_;   // the frames' clocks, a day ago
    std::chrono::system_clock::time_point wallStart_;
    MeterModel meter_;
    SimulatedModule module_;
    Frame request_;
    std::size_t index_ = 0;
};
