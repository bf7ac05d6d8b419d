// What the line can bring, one row each: the loop's answer, its recovery within the stated
// time-outs, no hang, the port closed at the end with no descriptor left behind, and the
// module's state untouched unless the user confirmed a write.
#include "app/MeasurementLoop.h"
#include "app/Messages.h"
#include "app/MeterCommands.h"
#include "modbus/ModbusProtocol.h"
#include "tests/app/RecordingView.h"
#include "tests/app/SimulatorFixture.h"

#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <unistd.h>

using namespace std::chrono;
using Messages = std::vector<std::string>;

namespace {
// Descriptors of this process open on `device`.
int DescriptorsOn(const std::string& device)
{
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        char target[PATH_MAX] = {};
        const ssize_t len = ::readlink(entry.path().c_str(), target, sizeof target - 1);
        if (len > 0 && device == std::string(target, static_cast<std::size_t>(len)))
            ++n;
    }
    return n;
}

struct FaultCase {
    const char* name;
    std::function<void(ModuleSimulator&)> inject;       // before measuring starts
    std::function<void(ModuleSimulator&)> meanwhile;    // while measuring, after `after`
    milliseconds after;
    Messages messages;            // what the user is told
    bool recovers;                // a good reading follows the fault
    milliseconds within;          // the first good reading, or the message, no later than this
};

Fault Once(FaultKind kind, unsigned value = 0)
{
    return Fault{kind, value, std::nullopt, 1u};
}

class FaultMatrix : public SimulatorOnCom {};
} // namespace

TEST_F(FaultMatrix, MeasuringRidesOutOrReportsEveryFault)
{
    // A failed exchange ends within 2.5 s (two silent reads); close, 1000 ms, reopen and the
    // 500 ms pause follow; then a good exchange. A lost device fails at once, three times.
    const std::vector<FaultCase> cases = {
        {"silent module", [](ModuleSimulator& s) { s.SetFault(Once(FaultKind::Silent)); }, nullptr,
         {}, {}, true, milliseconds(4600)},
        {"short reply", [](ModuleSimulator& s) { s.SetFault(Once(FaultKind::ShortReply)); }, nullptr,
         {}, {}, true, milliseconds(2000)},
        {"bad CRC", [](ModuleSimulator& s) { s.SetFault(Once(FaultKind::BadCrc)); }, nullptr, {}, {},
         true, milliseconds(2000)},
        {"exception 4", [](ModuleSimulator& s) { s.SetFault(Once(FaultKind::Exception, 4)); },
         nullptr, {}, {}, true, milliseconds(2000)},
        {"noise before the reply", [](ModuleSimulator& s) { s.SetFault(Once(FaultKind::Noise, 5)); },
         nullptr, {}, {}, true, milliseconds(2000)},
        {"reply late, arriving during the next exchange",
         [](ModuleSimulator& s) { s.SetFault(Once(FaultKind::Delay, 3000)); }, nullptr, {}, {}, true,
         milliseconds(4600)},
        {"line closed mid-reply (unplugged adapter)",
         [](ModuleSimulator& s) { s.SetFault(Once(FaultKind::Delay, 2000)); },
         [](ModuleSimulator& s) { s.Unplug(); }, milliseconds(100), {msg::ReadFailed}, false,
         milliseconds(4000)},
        {"device removed between turns", nullptr, [](ModuleSimulator& s) { s.Unplug(); },
         milliseconds(200), {msg::ReadFailed}, false, milliseconds(4500)},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleSimulator rowSim;   // a fresh module and line for every row
        ASSERT_TRUE(rowSim.Start()) << rowSim.Error();
        ::setenv(ComPortEnvironmentName(Port).c_str(), rowSim.DevicePath().c_str(), 1);
        const std::string device = rowSim.SlavePath();
        const int heldBefore = DescriptorsOn(device);
        const uint16_t address = rowSim.HoldingRegister(2);
        if (c.inject)
            c.inject(rowSim);

        CModBusRtu master;
        RecordingView view;
        MeasuringFlag measuring{true};
        const auto start = steady_clock::now();
        auto run = std::async(std::launch::async, [&] {
            MeasurementLoop(master, PortSettings{Port, 9600}, measuring, view).Run();
        });
        if (c.meanwhile) {
            std::this_thread::sleep_for(c.after);
            c.meanwhile(rowSim);
        }
        auto goodReads = [&] { return view.Gauge(GaugeId::Voltage).Calls().size(); };
        auto settled = [&] { return c.recovers ? goodReads() > 0 : !view.Messages().empty(); };
        while (!settled() && steady_clock::now() - start < c.within + milliseconds(2000))
            std::this_thread::sleep_for(milliseconds(10));
        const auto took = duration_cast<milliseconds>(steady_clock::now() - start);
        EXPECT_TRUE(settled());
        EXPECT_LE(took.count(), c.within.count());
        measuring = false;
        ASSERT_EQ(run.wait_for(seconds(5)), std::future_status::ready) << "no hang";
        EXPECT_EQ(view.Messages(), c.messages);
        EXPECT_FALSE(master.Port().IsOpen());
        EXPECT_LE(DescriptorsOn(device), heldBefore) << "no descriptor left open";
        EXPECT_EQ(rowSim.HoldingRegister(2), address);
        EXPECT_EQ(rowSim.RequestCount(modbus::FnWriteMultiple), 0u);
    }
}

TEST_F(FaultMatrix, CommandsWriteNothingTheUserDidNotConfirm)
{
    CModBusRtu master;
    RecordingView view;
    const CommandContext ctx{master, PortSettings{Port, 9600}, view};
    view.editParameters = [](ParameterValues& v) {
        v.address = 99;
        return true;
    };
    for (FaultKind kind : {FaultKind::Silent, FaultKind::ShortReply, FaultKind::BadCrc,
                           FaultKind::Noise}) {
        sim.SetFault(Fault{kind, 3, modbus::FnReadHolding, std::nullopt});
        RunSetParameters(ctx);
        EXPECT_EQ(view.Messages().back(), msg::ReadParametersFailed);
        EXPECT_EQ(view.parameterDialogs, 0) << "no dialog, so nothing confirmed";
        EXPECT_EQ(sim.RequestCount(modbus::FnWriteMultiple), 0u);
        EXPECT_FALSE(master.Port().IsOpen());
    }
    sim.ClearFault();
    view.editParameters = [](ParameterValues&) { return false; };
    RunSetParameters(ctx);
    EXPECT_EQ(sim.RequestCount(modbus::FnWriteMultiple), 0u);
    EXPECT_EQ(sim.HoldingRegister(2), 1);
}
