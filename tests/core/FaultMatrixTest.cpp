// What the line can bring, one row each: the loop's answer, its recovery within the stated
// time-outs, no hang, the port closed at the end with no descriptor left behind, and the
// module's state untouched unless the user confirmed a write.
#include "core/MeasurementLoop.h"
#include "core/Messages.h"
#include "core/MeterCommands.h"
#include "modbus/FrameTrace.h"
#include "modbus/ModbusProtocol.h"
#include "tests/core/RecordingView.h"
#include "tests/support/FastTiming.h"
#include "tests/support/SimulatorFixture.h"
#include "tests/support/WaitUntil.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <unistd.h>

using namespace std::chrono;
using Messages = std::vector<std::string>;

namespace {
// Whether descriptor `fd` of this process only marks a place (O_PATH) and cannot reach the line.
bool OnlyMarksAPlace(const std::string& fd)
{
    std::ifstream info("/proc/self/fdinfo/" + fd);
    std::string key;
    unsigned long flags = 0;
    while (info >> key)
        if (key == "flags:" && info >> std::oct >> flags)
            return (flags & O_PATH) != 0;
    return false;
}

// Descriptors of this process open on `device`. The port may keep the device node of a
// pseudo-terminal by O_PATH, to know later whether the terminal ended: that opens nothing.
int DescriptorsOn(const std::string& device)
{
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        char target[PATH_MAX] = {};
        const ssize_t len = ::readlink(entry.path().c_str(), target, sizeof target - 1);
        if (len > 0 && device == std::string(target, static_cast<std::size_t>(len)) &&
            !OnlyMarksAPlace(entry.path().filename()))
            ++n;
    }
    return n;
}

// When a row's second step comes, seen from the test.
enum class Moment {
    RequestTaken,    // the module has the request and holds its reply back
    FirstReading,    // a good reading was shown: the loop is in its pause
};

struct FaultCase {
    const char* name;
    std::function<void(ModuleSimulator&)> inject;       // before measuring starts
    std::function<void(ModuleSimulator&)> meanwhile;    // while measuring, at `when`
    Moment when;
    Messages messages;            // what the user is told
    bool recovers;                // a good reading follows the fault
    milliseconds within;          // the first good reading, or the message, no later than this
    Timing timing = FastTiming();
    // Anything more the row expects of the readings taken and the frames traced.
    std::function<void(const std::vector<Reading>&, const std::vector<TracedFrame>&)> expect = nullptr;
};

// Far beyond a row's own time on a loaded machine, for a row that never settles.
constexpr milliseconds SettleLimit{20000};

Fault Once(FaultKind kind, unsigned value = 0)
{
    return Fault{kind, value, std::nullopt, 1u};
}

Timing WithLateReplyLimit(Timing timing, milliseconds limit)
{
    timing.lateReplyLimit = limit;
    return timing;
}

// The late reply carries energy 1, composed when its request came; every later reply carries 2.
constexpr uint32_t LateEnergy = 1;
constexpr uint32_t FreshEnergy = 2;

void OnlyFreshReadingsAndTheLateReplyDiscarded(const std::vector<Reading>& readings,
                                               const std::vector<TracedFrame>& frames)
{
    for (const Reading& reading : readings) {
        if (reading.values) {
            EXPECT_EQ(reading.values->energy, FreshEnergy) << "the late reply was taken for a reading";
        }
    }
    const auto discarded = std::find_if(frames.begin(), frames.end(), [](const TracedFrame& f) {
        return f.direction == FrameDirection::Received && f.role == FrameRole::Discarded;
    });
    ASSERT_NE(discarded, frames.end()) << "no late reply dropped";
    EXPECT_EQ(discarded->bytes.size(), modbus::ReadReplyLength(modbus::MeasurementRegisterCount));
}

class FaultMatrix : public SimulatorFixture {};
} // namespace

TEST_F(FaultMatrix, MeasuringRidesOutOrReportsEveryFault)
{
    // The silent module at the module's own timing: its failed read ends within 1.04 s (no
    // header byte: no body read); close, 1000 ms, reopen and the 500 ms pause follow, then a
    // good exchange. The other rows at FastTiming (header time-out 208 ms, reopen pause 100 ms,
    // turn pause 50 ms, a late reply's limit of 400 ms): a failed read ends at once, and the
    // read after the reopen waits until 400 ms after the failed request; a reply 600 ms late
    // comes while the read after the reopen (at about 310 ms) waits out a limit of 1000 ms, and
    // is dropped; a lost device fails at once, three times, with the two pauses between. Each
    // bound is that time plus a second (a second and a half at real timing) for a loaded
    // machine.
    const std::vector<FaultCase> cases = {
        {"silent module", [](ModuleSimulator& s) { s.SetFault(Once(FaultKind::Silent)); }, nullptr,
         {}, {}, true, milliseconds(4100), Timing{}},
        {"short reply", [](ModuleSimulator& s) { s.SetFault(Once(FaultKind::ShortReply)); }, nullptr,
         {}, {}, true, milliseconds(1250)},
        {"bad CRC", [](ModuleSimulator& s) { s.SetFault(Once(FaultKind::BadCrc)); }, nullptr, {}, {},
         true, milliseconds(1200)},
        {"exception 4", [](ModuleSimulator& s) { s.SetFault(Once(FaultKind::Exception, 4)); },
         nullptr, {}, {}, true, milliseconds(1200)},
        {"noise before the reply", [](ModuleSimulator& s) { s.SetFault(Once(FaultKind::Noise, 5)); },
         nullptr, {}, {}, true, milliseconds(1200)},
        {"reply late, arriving during the next exchange",
         [](ModuleSimulator& s) {
             s.SetScriptedReadings(ScriptedReading(100, LateEnergy));
             s.SetFault(Once(FaultKind::Delay, 600));
         },
         [](ModuleSimulator& s) { s.SetScriptedReadings(ScriptedReading(100, FreshEnergy)); },
         Moment::RequestTaken, {}, true, milliseconds(2000), WithLateReplyLimit(FastTiming(), milliseconds(1000)),
         OnlyFreshReadingsAndTheLateReplyDiscarded},
        {"line closed mid-reply (unplugged adapter)",
         [](ModuleSimulator& s) { s.SetFault(Once(FaultKind::Delay, 2000)); },
         [](ModuleSimulator& s) { s.Unplug(); }, Moment::RequestTaken, {msg::ReadFailed}, false,
         milliseconds(1350)},
        {"device removed between turns", nullptr, [](ModuleSimulator& s) { s.Unplug(); },
         Moment::FirstReading, {msg::ReadFailed}, false, milliseconds(1500)},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh module and line for every row, behind a link of its own that goes with it.
        TempDirectory rowFolder;
        ModuleSimulator rowSim(LinkedIn(rowFolder));
        ASSERT_TRUE(rowSim.Start()) << rowSim.Error();
        const std::string device = rowSim.SlavePath();
        const int heldBefore = DescriptorsOn(device);
        const uint16_t address = rowSim.HoldingRegister(2);
        if (c.inject)
            c.inject(rowSim);

        const Timing& timing = c.timing;
        CModBusRtu master;
        ApplyTiming(master, timing);
        std::vector<TracedFrame> frames;   // the loop's thread adds; read once it has ended
        FrameTrace trace([&](const TracedFrame& frame) { frames.push_back(frame); });
        master.SetTrace(&trace);
        RecordingView view;
        MeasuringFlag measuring{true};
        const LineSettings line{PortName{Port, rowSim.DevicePath()}, 9600};
        const auto start = steady_clock::now();
        auto run = std::async(std::launch::async, [&] {
            MeasurementLoop(master, line, measuring, view, timing).Run();
        });
        auto goodReads = [&] { return view.Gauge(Quantity::Voltage).Calls().size(); };
        if (c.meanwhile) {
            const bool reached = c.when == Moment::RequestTaken
                ? WaitUntil([&] { return rowSim.RequestCount(modbus::FnReadInput) > 0; }, SettleLimit)
                : WaitUntil([&] { return goodReads() > 0; }, SettleLimit);
            ASSERT_TRUE(reached);
            c.meanwhile(rowSim);
        }
        auto settled = [&] { return c.recovers ? goodReads() > 0 : !view.Messages().empty(); };
        EXPECT_TRUE(WaitUntil(settled, SettleLimit));
        const auto took = duration_cast<milliseconds>(steady_clock::now() - start);
        EXPECT_LE(took.count(), c.within.count());
        measuring = false;
        ASSERT_EQ(run.wait_for(seconds(5)), std::future_status::ready) << "no hang";
        EXPECT_EQ(view.Messages(), c.messages);
        EXPECT_FALSE(master.Port().IsOpen());
        EXPECT_LE(DescriptorsOn(device), heldBefore) << "no descriptor left open";
        EXPECT_EQ(rowSim.HoldingRegister(2), address);
        EXPECT_EQ(rowSim.RequestCount(modbus::FnWriteMultiple), 0u);
        if (c.expect)
            c.expect(view.Readings(), frames);
    }
}

TEST_F(FaultMatrix, CommandsWriteNothingTheUserDidNotConfirm)
{
    CModBusRtu master;
    ApplyTiming(master, FastTiming());
    RecordingView view;
    const CommandContext ctx{master, LineSettings{ModulePort(), 9600}, view};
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
