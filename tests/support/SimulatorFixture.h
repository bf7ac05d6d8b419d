#pragma once
// A simulated module for one test, reachable as COM<Port> (VEVOZI_COM<Port> names its link,
// for the window, which turns COM numbers into paths) or by its PortName. It is published under a link in a
// folder of the test's own, and the host opens the link: once the module is unplugged or
// stopped the link is gone, so a reopen fails as it would for an unplugged adapter, instead of
// reaching the pseudo-terminal that another program has meanwhile been given under the same
// /dev/pts number (and holding it exclusively, which that program would see as a busy port).
#include "tests/support/TempDirectory.h"
#include "tools/sim/ModuleSimulator.h"
#include "transport/ComPortName.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

class SimulatorFixture : public ::testing::Test {
protected:
    static constexpr uint8_t Port = 5;

    // Options as ModuleSimulator takes them (SimulatorOptions::addresses for a bus of several
    // modules, each reached by sim.At(address)); an empty link path is replaced by one in the
    // test's folder.
    explicit SimulatorFixture(SimulatorOptions options = {});

    void SetUp() override;
    void TearDown() override;

    // "VEVOZI_COM<port>=<the module's link>", for a program run as a process of its own.
    std::string ComVariable(int port = Port) const;
    // COM<Port> leading to the module's link.
    PortName ModulePort() const { return PortName{Port, sim.DevicePath()}; }

    TempDirectory folder;   // before sim: the link lives in it
    ModuleSimulator sim;
};

// Simulator options for a module published in `folder`, for a test that runs one of its own.
SimulatorOptions LinkedIn(const TempDirectory& folder, SimulatorOptions options = {});

// Fixed readings: 230.1 V, 65.536 A, 50.0 Hz, power factor 1.00, with the power (0.1 W) and
// energy (Wh) given.
MeasurementValues ScriptedReading(uint32_t power, uint32_t energy);
