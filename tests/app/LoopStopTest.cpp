// Clearing the measuring flag ends the loop as soon as the exchange under way is over: its
// pauses (500 ms between turns, 1000 ms before a reopen) end at once, and a stop during the
// reopen pause leaves the port closed.
#include "app/MeasurementLoop.h"
#include "modbus/ModbusProtocol.h"
#include "tests/app/RecordingView.h"
#include "tests/app/SimulatorFixture.h"

#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono;

namespace {
class LoopStop : public SimulatorOnCom {
protected:
    // Waits (polling, with a generous deadline) for `condition`.
    template <class Condition>
    bool WaitFor(Condition condition)
    {
        const auto deadline = steady_clock::now() + seconds(5);
        while (!condition()) {
            if (steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(milliseconds(2));
        }
        return true;
    }

    CModBusRtu master;
    RecordingView view;
    MeasuringFlag measuring{true};
};

// Far below what either pause would take, far above a thread's wake-up on a busy machine.
constexpr milliseconds StopBound{400};
} // namespace

TEST_F(LoopStop, AStopDuringTheReopenPauseEndsAtOnceWithThePortClosed)
{
    sim.SetFault(Fault{FaultKind::BadCrc, 0, std::nullopt, std::nullopt});
    auto run = std::async(std::launch::async, [&] {
        return MeasurementLoop(master, PortSettings{Port, 9600}, measuring, view).Run();
    });
    ASSERT_TRUE(WaitFor([&] { return sim.RequestCount(modbus::FnReadInput) == 1; }));
    ASSERT_TRUE(WaitFor([&] { return !master.Port().IsOpen(); })) << "closed for the reopen";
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
        return MeasurementLoop(master, PortSettings{Port, 9600}, measuring, view).Run();
    });
    ASSERT_TRUE(WaitFor([&] { return !view.Gauge(GaugeId::PowerFactor).Calls().empty(); }))
        << "the first reading shown: the pause has begun";
    const auto stoppedAt = steady_clock::now();
    measuring = false;
    ASSERT_EQ(run.wait_for(seconds(3)), std::future_status::ready);
    EXPECT_LT(steady_clock::now() - stoppedAt, StopBound);
    EXPECT_EQ(run.get(), MeasuringEnd::Stopped);
    EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 1u);
    EXPECT_FALSE(master.Port().IsOpen());
}
