/*
 * Sets up a ModuleSimulator per test, linked into the test's own folder and announced through the
 * COM port environment variable for the test's duration.
 */
#include "tests/support/SimulatorFixture.h"

#include <cstdlib>

SimulatorOptions LinkedIn(const TempDirectory& folder, SimulatorOptions options)
{
    // A link path given by the caller is kept as it is.
    if (options.linkPath.empty())
        options.linkPath = folder / "module";
    return options;
}

// folder is declared before sim, so it exists when LinkedIn uses it here.
SimulatorFixture::SimulatorFixture(SimulatorOptions options) : sim(LinkedIn(folder, std::move(options))) {}

void SimulatorFixture::SetUp()
{
    ASSERT_FALSE(folder.Path().empty()) << "no folder for the module's link";
    // A failed ASSERT returns from SetUp, so the variable is set only once the simulator has
    // started.
    ASSERT_TRUE(sim.Start()) << sim.Error();
    ::setenv(ComPortEnvironmentName(Port).c_str(), sim.DevicePath().c_str(), 1);
}

void SimulatorFixture::TearDown()
{
    ::unsetenv(ComPortEnvironmentName(Port).c_str());
    sim.Stop();
}

std::string SimulatorFixture::ComVariable(int port) const
{
    return ComPortEnvironmentName(port) + "=" + sim.DevicePath();
}

MeasurementValues ScriptedReading(uint32_t power, uint32_t energy)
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
