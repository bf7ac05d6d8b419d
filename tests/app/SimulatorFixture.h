#pragma once
// A running module simulator reached as COM<port>.
#include "transport/ComPortName.h"
#include "tools/sim/ModuleSimulator.h"

#include <cstdlib>
#include <gtest/gtest.h>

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
