#pragma once
// A running module simulator reached as COM<port>.
#include "transport/ComPortName.h"
#include "tools/sim/ModuleSimulator.h"

#include <cstdlib>
#include <gtest/gtest.h>

// Fixed readings: 230.1 V, 65.536 A, 50.0 Hz, power factor 1.00, with the power (0.1 W) and
// energy (Wh) given.
inline MeasurementValues ScriptedReading(uint32_t power, uint32_t energy)
{
    MeasurementValues v;
    v.voltage = 2301;
    v.current = 65536;
    v.power = power;
    v.energy = energy;
    v.frequency = 500;
    v.powerFactor = 100;
    return v;
}

class SimulatorOnCom : public ::testing::Test {
protected:
    static constexpr uint8_t Port = 5;

    void SetUp() override
    {
        ASSERT_TRUE(sim.Start()) << sim.Error();
        ::setenv(ComPortEnvironmentName(Port).c_str(), sim.DevicePath().c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv(ComPortEnvironmentName(Port).c_str());
        sim.Stop();
    }

    ModuleSimulator sim;
};
