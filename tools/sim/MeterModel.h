#pragma once
// What the simulated module measures: a steady load on the mains that drifts a little, as a
// real one does, and the energy that its power adds up to. The readings are a function of the
// time since the start, so runs repeat; the energy integrates the power between readings.
#include "modbus/MeasurementRecord.h"

#include <chrono>

class MeterModel {
public:
    using Clock = std::chrono::steady_clock;

    explicit MeterModel(Clock::time_point start);

    // Raw readings at `now`, in the module's units; the alarm status is left to the caller.
    MeasurementValues Read(Clock::time_point now);
    uint32_t EnergyWh(Clock::time_point now);
    void SetEnergyWh(uint32_t wattHours, Clock::time_point now);

private:
    double PowerW(Clock::time_point now) const;
    void Accumulate(Clock::time_point now);

    Clock::time_point start_;
    Clock::time_point accumulatedUntil_;
    double energyWh_ = 0.0;
};
