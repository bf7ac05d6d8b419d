#pragma once
// A running simulator with fixed readings and the host's end of its line.
#include "tests/tools/HostLine.h"
#include "tools/sim/ModuleSimulator.h"

#include <gtest/gtest.h>
#include <optional>

// Input registers 08FD 1234 0001 3039 0000 E240 0001 01F4 0062 0000.
inline MeasurementValues ScriptedValues()
{
    MeasurementValues v;
    v.voltage = 2301;        // 230.1 V
    v.current = 0x00011234;  // 70.196 A
    v.power = 12345;         // 1234.5 W
    v.energy = 123456;       // Wh
    v.frequency = 500;       // 50.0 Hz
    v.powerFactor = 98;      // 0.98
    v.alarmStatus = 0;
    return v;
}

class RunningSimulator : public ::testing::Test {
protected:
    explicit RunningSimulator(SimulatorOptions options = {}) : sim(std::move(options)) {}

    void SetUp() override
    {
        sim.SetScriptedReadings(ScriptedValues());
        ASSERT_TRUE(sim.Start()) << sim.Error();
        host.emplace(sim.DevicePath());
        ASSERT_TRUE(host->IsOpen());
    }

    ModuleSimulator sim;
    std::optional<HostLine> host;
};
