// vevozi-sim: the simulated module as a program, for training and for trying vevozi out.
#include "platform/StandardDescriptors.h"
#include "platform/StopSignals.h"
#include "platform/WholeWrite.h"
#include "tools/sim/ModuleSimulator.h"
#include "tools/sim/SimulatorArguments.h"
#include "transport/DeviceName.h"

#include "Version.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
constexpr int ExitUsage = 2;

// A message in one write; given up when a stop comes while the output takes nothing (a pipe
// nobody reads), so that the output never holds up the stop.
void Say(int fd, const std::string& text, const StopSignals& stopSignals)
{
    (void)WriteWhole(fd, text, stopSignals.Fd());
}

std::string Listed(const std::vector<uint8_t>& addresses)
{
    std::string text;
    for (uint8_t address : addresses)
        text += (text.empty() ? "" : ",") + std::to_string(address);
    return text;
}

std::string Announcement(const ModuleSimulator& sim, const std::vector<uint8_t>& addresses)
{
    std::string text = addresses.size() == 1
        ? "vevozi-sim: module at address 0xF8 and " + Listed(addresses)
        : "vevozi-sim: " + std::to_string(addresses.size()) + " modules on one bus, at addresses " +
              Listed(addresses) + " (at 0xF8 all at once: their replies collide)";
    text += " on " + PrintableDeviceName(sim.SlavePath()) + '\n';
    if (!sim.LinkPath().empty())
        text += "vevozi-sim: linked as " + PrintableDeviceName(sim.LinkPath()) + '\n';
    return text + "vevozi-sim: export VEVOZI_COM1=" + PrintableDeviceName(sim.DevicePath()) +
           " and choose COM1 in vevozi; Ctrl-C stops.\n";
}
} // namespace

int main(int argc, char** argv)
{
    // Before anything is opened, so that the pseudo-terminal never becomes stdout or stderr.
    if (!OpenStandardDescriptors())
        return EXIT_FAILURE;
    // Before the simulator thread exists, so that it inherits the blocked stop signals.
    StopSignals stopSignals;
    // A closed pipe or a file-size limit shows as a failed write, which a message may ignore.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    const ParsedSimulatorArguments parsed = ParseSimulatorArguments({argv + 1, argv + argc});
    if (!parsed.error.empty()) {
        Say(STDERR_FILENO, "vevozi-sim: " + parsed.error + "\n(try --help)\n", stopSignals);
        return ExitUsage;
    }
    const SimulatorSettings& settings = parsed.settings;
    if (settings.help) {
        Say(STDOUT_FILENO, SimulatorUsage(), stopSignals);
        return EXIT_SUCCESS;
    }
    if (settings.version) {
        Say(STDOUT_FILENO, std::string("vevozi-sim ") + VevoziVersion + '\n', stopSignals);
        return EXIT_SUCCESS;
    }

    SimulatorOptions options = settings.options;
    options.notice = [&stopSignals](const std::string& notice) {
        Say(STDOUT_FILENO, "vevozi-sim: " + notice + '\n', stopSignals);
    };
    ModuleSimulator sim(options);
    sim.SetAlarmMode(settings.alarm);
    if (settings.faultAddress)
        sim.At(*settings.faultAddress).SetFault(settings.fault);
    else
        sim.SetFault(settings.fault);
    if (!sim.Start()) {
        Say(STDERR_FILENO, "vevozi-sim: cannot start: " + sim.Error() + '\n', stopSignals);
        return EXIT_FAILURE;
    }
    Say(STDOUT_FILENO, Announcement(sim, settings.options.addresses), stopSignals);
    stopSignals.Wait();
    sim.Stop();
    Say(STDOUT_FILENO, "vevozi-sim: stopped\n", stopSignals);
    return EXIT_SUCCESS;
}
