#pragma once
// What the simulated module measures: a steady load on the mains that drifts a little, as a
// real one does, and the energy that its power adds up to. The readings are a function of the
// time since the start, so runs repeat; the energy integrates the power between readings.
#include "modbus/MeasurementRecord.h"

#include <chrono>
#include <cstdint>

// What sets one module's readings apart from another's on the same bus.
struct MeterProfile {
    double loadFactor = 1.0;     // the current (and so the power) against the default load
    double driftShiftS = 0.0;    // where in its drift the module starts
    uint32_t startEnergyWh = 0;  // the energy counter at the start
};

// The profile of the module at `address`: the same at every run, different for every address
// (the energy counter starts at (address - 1) x 100 kWh, which tells the modules apart at a
// glance); address 1 measures the default load from an energy of 0.
MeterProfile ProfileForAddress(uint8_t address);

class MeterModel {
public:
    using Clock = std::chrono::steady_clock;

    explicit MeterModel(Clock::time_point start, const MeterProfile& profile = {});

    // Raw readings at `now`, in the module's units; the alarm status is left to the caller.
    MeasurementValues Read(Clock::time_point now);
    uint32_t EnergyWh(Clock::time_point now);
    void SetEnergyWh(uint32_t wattHours, Clock::time_point now);

private:
    double PowerW(Clock::time_point now) const;
    double CurrentA(Clock::time_point now) const;
    double Seconds(Clock::time_point now) const;
    void Accumulate(Clock::time_point now);

    MeterProfile profile_;
    Clock::time_point start_;
    Clock::time_point accumulatedUntil_;
    double energyWh_ = 0.0;
};
