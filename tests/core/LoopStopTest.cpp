// Clearing the measuring flag ends the loop as soon as the exchange under way is over: its
// pauses (500 ms between turns, 1000 ms before a reopen) end at once, and a stop during the
// reopen pause leaves the port closed.
#include "core/MeasurementLoop.h"
#include "modbus/ModbusProtocol.h"
#include "tests/core/RecordingView.h"
#include "tests/support/SimulatorFixture.h"
#include "tests/support/WaitUntil.h"

#include <chrono>
#include <future>

using namespace std::chrono;

namespace {
class LoopStop : public SimulatorFixture {
protected:
    CModBusRtu master;
    RecordingView view;
    MeasuringFlag measuring{true};
};

// Far below what either pause would take, far above a thread's wake-up on a busy machine.
constexpr milliseconds StopBound{400};
// Far beyond what a wait below takes on a loaded machine; it only ends a test that fails.
constexpr milliseconds EventLimit{15000};
} // namespace

TEST_F(LoopStop, AStopDuringTheReopenPauseEndsAtOnceWithThePortClosed)
{
    sim.SetFault(Fault{FaultKind::BadCrc, 0, std::nullopt, std::nullopt});
    auto run = std::async(std::launch::async, [&] {
        return MeasurementLoop(master, LineSettings{ModulePort(), 9600}, measuring, view).Run();
    });
    ASSERT_TRUE(WaitUntil([&] { return sim.RequestCount(modbus::FnReadInput) == 1; }, EventLimit));
    ASSERT_TRUE(WaitUntil([&] { return !master.Port().IsOpen(); }, EventLimit)) << "closed for the reopen";
    const auto stoppedAt = steady_clock::now();
    measuring = false;
    ASSERT_EQ(run.wait_for(seconds(3)), std::future_status::ready);
    EXPECT_LT(steady_clock::now() - stoppedAt, StopBound);
    EXPECT_EQ(run.get(), MeasuringEnd::Stopped);
    EXPECT_FALSE(master.Port().IsOpen()) << "no reopen after the stop";
    EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 1u);
    EXPECT_TRUE(view.Messages().empty());
}

TEST_F(LoopStop, AStopDuringTheTurnPauseEndsAtOnce)
{
    sim.SetScriptedReadings(ScriptedReading(100, 1));
    auto run = std::async(std::launch::async, [&] {
        return MeasurementLoop(master, LineSettings{ModulePort(), 9600}, measuring, view).Run();
    });
    ASSERT_TRUE(WaitUntil([&] { return !view.Gauge(Quantity::PowerFactor).Calls().empty(); }, EventLimit))
        << "the first reading shown: the pause has begun";
    const auto stoppedAt = steady_clock::now();
    measuring = false;
    ASSERT_EQ(run.wait_for(seconds(3)), std::future_status::ready);
    EXPECT_LT(steady_clock::now() - stoppedAt, StopBound);
    EXPECT_EQ(run.get(), MeasuringEnd::Stopped);
    EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 1u);
    EXPECT_FALSE(master.Port().IsOpen());
}
