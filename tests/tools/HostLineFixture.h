#pragma once
// The simulated module with fixed readings, and the host's end of its line.
#include "tests/support/SimulatorFixture.h"
#include "tests/tools/HostLine.h"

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

class HostLineFixture : public SimulatorFixture {
protected:
    explicit HostLineFixture(SimulatorOptions options = {}) : SimulatorFixture(std::move(options)) {}

    void SetUp() override
    {
        sim.SetScriptedReadings(ScriptedValues());
        SimulatorFixture::SetUp();
        host.emplace(sim.DevicePath());
        ASSERT_TRUE(host->IsOpen());
    }

    std::optional<HostLine> host;
};
