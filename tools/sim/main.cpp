// vevozi-sim: the simulated module as a program, for training and for trying vevozi out.
#include "platform/StopSignals.h"
#include "tools/sim/ModuleSimulator.h"
#include "tools/sim/SimulatorArguments.h"
#include "transport/DeviceName.h"

#include "Version.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {
constexpr int ExitUsage = 2;

std::string Listed(const std::vector<uint8_t>& addresses)
{
    std::string text;
    for (uint8_t address : addresses)
        text += (text.empty() ? "" : ",") + std::to_string(address);
    return text;
}

void Announce(const ModuleSimulator& sim, const std::vector<uint8_t>& addresses)
{
    if (addresses.size() == 1)
        std::cout << "vevozi-sim: module at address 0xF8 and " << Listed(addresses);
    else
        std::cout << "vevozi-sim: " << addresses.size() << " modules on one bus, at addresses " << Listed(addresses)
                  << " (at 0xF8 all at once: their replies collide)";
    std::cout << " on " << PrintableDeviceName(sim.SlavePath()) << '\n';
    if (!sim.LinkPath().empty())
        std::cout << "vevozi-sim: linked as " << PrintableDeviceName(sim.LinkPath()) << '\n';
    std::cout << "vevozi-sim: export VEVOZI_COM1=" << PrintableDeviceName(sim.DevicePath())
              << " and choose COM1 in vevozi; Ctrl-C stops." << std::endl;
}

void Tell(const std::string& notice)
{
    std::cout << "vevozi-sim: " << notice << std::endl;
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

    SimulatorOptions options = settings.options;
    options.notice = &Tell;
    ModuleSimulator sim(options);
    sim.SetAlarmMode(settings.alarm);
    if (settings.faultAddress)
        sim.At(*settings.faultAddress).SetFault(settings.fault);
    else
        sim.SetFault(settings.fault);
    if (!sim.Start()) {
        std::cerr << "vevozi-sim: cannot start: " << sim.Error() << '\n';
        return EXIT_FAILURE;
    }
    Announce(sim, settings.options.addresses);
    stopSignals.Wait();
    sim.Stop();
    std::cout << "vevozi-sim: stopped" << std::endl;
    return EXIT_SUCCESS;
}
