// vevozi-sim: the simulated module as a program, for training and for trying vevozi out.
#include "platform/StopSignals.h"
#include "tools/sim/ModuleSimulator.h"
#include "tools/sim/SimulatorArguments.h"
#include "transport/DeviceName.h"

#include "Version.h"

#include <cstdlib>
#include <iostream>

namespace {
constexpr int ExitUsage = 2;

void Announce(const ModuleSimulator& sim, uint16_t address)
{
    std::cout << "vevozi-sim: module at address 0xF8 and " << address << " on "
              << PrintableDeviceName(sim.SlavePath()) << '\n';
    if (!sim.LinkPath().empty())
        std::cout << "vevozi-sim: linked as " << PrintableDeviceName(sim.LinkPath()) << '\n';
    std::cout << "vevozi-sim: export VEVOZI_COM1=" << PrintableDeviceName(sim.DevicePath())
              << " and choose COM1 in vevozi; Ctrl-C stops." << std::endl;
}
} // namespace

int main(int argc, char** argv)
{
    // Before the simulator thread exists, so that it inherits the blocked stop signals.
    StopSignals stopSignals;
    const ParsedSimulatorArguments parsed = ParseSimulatorArguments({argv + 1, argv + argc});
    if (!parsed.error.empty()) {
        std::cerr << "vevozi-sim: " << parsed.error << "\n(try --help)\n";
        return ExitUsage;
    }
    const SimulatorSettings& settings = parsed.settings;
    if (settings.help) {
        std::cout << SimulatorUsage();
        return EXIT_SUCCESS;
    }
    if (settings.version) {
        std::cout << "vevozi-sim " << VevoziVersion << '\n';
        return EXIT_SUCCESS;
    }

    ModuleSimulator sim(settings.options);
    sim.SetHoldingRegister(AddressReg, settings.address);
    sim.SetAlarmMode(settings.alarm);
    sim.SetFault(settings.fault);
    if (!sim.Start()) {
        std::cerr << "vevozi-sim: cannot start: " << sim.Error() << '\n';
        return EXIT_FAILURE;
    }
    Announce(sim, settings.address);
    stopSignals.Wait();
    sim.Stop();
    std::cout << "vevozi-sim: stopped" << std::endl;
    return EXIT_SUCCESS;
}
