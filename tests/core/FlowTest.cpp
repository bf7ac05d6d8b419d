// The measurement loop and the command flows against the simulated module, without a window.
#include "core/CalibrationCommands.h"
#include "core/MeasurementLoop.h"
#include "core/Messages.h"
#include "core/MeterCommands.h"
#include "modbus/FrameTrace.h"
#include "modbus/ModbusProtocol.h"
#include "tests/core/RecordingView.h"
#include "tests/support/DeviceEvents.h"
#include "tests/support/FastTiming.h"
#include "tests/support/LineWatch.h"
#include "tests/support/SimulatorFixture.h"
#include "tests/support/WaitUntil.h"

#include <chrono>
#include <fcntl.h>
#include <future>
#include <thread>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono;
using Messages = std::vector<std::string>;

namespace {
// At a fraction of real time; RealTimeFlows keeps the module's own timing.
class Flows : public SimulatorFixture {
protected:
    // FastTiming by default. RealTimeFlows passes a default Timing, which is the module's own
    // timing.
    explicit Flows(Timing t = FastTiming()) : timing(t) {}
    void SetUp() override
    {
        SimulatorFixture::SetUp();
        // The master takes the fixture's timing before any test body opens the port.
        ApplyTiming(master, timing);
    }
    LineSettings Line() const { return LineSettings{ModulePort(), 9600}; }
    CommandContext Context() { return CommandContext{master, Line(), view}; }
    // A fresh loop on each call, sharing the fixture's master, view and timing. It reads the flag
    // by reference, so clearing it from the test thread stops the loop.
    MeasurementLoop Loop(const MeasuringFlag& measuring) { return MeasurementLoop(master, Line(), measuring, view, timing); }
    bool PortClosed() { return !master.Port().IsOpen(); }
    // Measures until the module has seen three measurement requests; the turns between them
    // as this thread saw the requests arrive (empty when the loop did not get that far).
    std::vector<milliseconds> ThreeTurns();

    // The timing is const, so a test that needs other pauses copies it, as
    // ThirdFailedReadInARowGivesUp does.
    const Timing timing;
    CModBusRtu master;
    RecordingView view;
};

class RealTimeFlows : public Flows {
protected:
    RealTimeFlows() : Flows(Timing{}) {}
};

// Far beyond what a wait below takes on a loaded machine; it only ends a test that fails.
constexpr milliseconds EventLimit{15000};

// Requests are timed when they are noticed here, so a late wake-up can only shift them. Each of
// the three waits gives up after EventLimit, and a missed request ends the list early.
std::vector<milliseconds> Flows::ThreeTurns()
{
    MeasuringFlag measuring{true};
    auto run = std::async(std::launch::async, [&] {
        Loop(measuring).Run();
    });
    std::vector<steady_clock::time_point> requests;
    for (unsigned n = 1; n <= 3; ++n) {
        if (!WaitUntil([&] { return sim.RequestCount(modbus::FnReadInput) >= n; }, EventLimit))
            break;
        requests.push_back(steady_clock::now());
    }
    measuring = false;
    const bool ended = run.wait_for(EventLimit) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the loop still runs";
    std::vector<milliseconds> turns;
    // Two turns come out only when all three requests were seen and the loop ended; otherwise the
    // list is empty, and the callers' size assertion fails.
    for (std::size_t i = 1; ended && requests.size() == 3 && i < requests.size(); ++i)
        turns.push_back(duration_cast<milliseconds>(requests[i] - requests[i - 1]));
    return turns;
}
} // namespace

TEST_F(RealTimeFlows, MeasuringShowsScaledReadingsUntilTheFlagIsCleared)
{
    sim.SetScriptedReadings(ScriptedReading(12345, 123456));
    sim.SetAlarmMode(AlarmMode::ForcedOn);
    MeasuringFlag measuring{true};
    const auto start = steady_clock::now();
    auto run = std::async(std::launch::async, [&] {
        Loop(measuring).Run();
    });
    ASSERT_TRUE(WaitUntil([&] { return sim.RequestCount(modbus::FnReadInput) >= 3; }, EventLimit));
    // Three requests are only possible with two pauses between them, so less time than two turn
    // pauses means the reads were not spaced.
    EXPECT_GE(steady_clock::now() - start, 2 * timing.turnPause) << "a pause between reads";
    measuring = false;
    ASSERT_EQ(run.wait_for(EventLimit), std::future_status::ready);
    EXPECT_DOUBLE_EQ(view.Gauge(Quantity::Voltage).Value(), 230.1);
    EXPECT_DOUBLE_EQ(view.Gauge(Quantity::Current).Value(), 65.536);
    EXPECT_DOUBLE_EQ(view.Gauge(Quantity::Power).Value(), 1234);
    // With the module's alarm forced on, the power gauge turns red.
    EXPECT_EQ(view.Gauge(Quantity::Power).Color(), GaugeColorRed);
    EXPECT_EQ(view.Gauge(Quantity::Energy).Units(), "kWh");
    EXPECT_TRUE(view.Messages().empty());
    EXPECT_TRUE(PortClosed());
}

TEST_F(RealTimeFlows, TurnIsTheExchangePlusHalfASecond)
{
    // A reply 300 ms late makes a turn of 800 ms: the pause follows the exchange, it does
    // not run beside it.
    constexpr auto ReplyDelay = milliseconds(300);
    sim.SetFault(Fault{FaultKind::Delay, static_cast<unsigned>(ReplyDelay.count()), std::nullopt,
                       std::nullopt});
    const std::vector<milliseconds> turns = ThreeTurns();
    ASSERT_EQ(turns.size(), 2u);
    // Only a lower bound is checked: a pause that ran beside the exchange would give about 500 ms,
    // below 800 less 100.
    for (const milliseconds turn : turns) {
        // 100 ms for this thread's own late wake-ups; a pause beside the exchange gives 500.
        EXPECT_GE(turn.count(), (ReplyDelay + timing.turnPause).count() - 100);
    }
    EXPECT_TRUE(view.Messages().empty());
}

TEST_F(RealTimeFlows, ASlowFrameTraceDoesNotStretchTheTurn)
{
    // The pause counts from the end of the exchange on the line: a consumer of the frames that
    // takes 400 ms over each reply (a trace file on a slow disk) leaves the turn at the wire
    // time plus half a second.
    constexpr auto SlowSink = milliseconds(400);
    // Only received frames are slowed, so the sink sleeps once in each turn, after the reply.
    FrameTrace trace([&](const TracedFrame& frame) {
        if (frame.direction == FrameDirection::Received)
            std::this_thread::sleep_for(SlowSink);   // the slow consumer itself, not a wait
    });
    master.SetTrace(&trace);
    const std::vector<milliseconds> turns = ThreeTurns();
    master.SetTrace(nullptr);
    ASSERT_EQ(turns.size(), 2u);
    for (const milliseconds turn : turns) {
        // A turn of about 535 ms; one stretched by the sink lasts 935.
        EXPECT_LT(turn.count(), (timing.turnPause + SlowSink * 3 / 4).count());
    }
}

TEST_F(Flows, TwoFailedReadsAreRiddenOutAndTheCountStartsAgain)
{
    sim.SetScriptedReadings(ScriptedReading(500, 10));
    // Two bad CRCs in a row, one fewer than the three the loop would give up at, so the third
    // request succeeds.
    sim.SetFault(Fault{FaultKind::BadCrc, 0, std::nullopt, 2});
    MeasuringFlag measuring{true};
    auto run = std::async(std::launch::async, [&] {
        Loop(measuring).Run();
    });
    // fail, the reopen pause + reopen + the turn pause, fail, again, then the good read.
    ASSERT_TRUE(WaitUntil([&] { return sim.RequestCount(modbus::FnReadInput) >= 3; }, EventLimit));
    // A scripted 500 shows as a power of 50.0, so the good read after the failures has reached the
    // gauge.
    ASSERT_TRUE(WaitUntil([&] { return view.Gauge(Quantity::Power).Value() == 50.0; }, EventLimit));
    // Two more failures after a good read: if the count did not start again, this would make four
    // failures, and the loop would give up.
    sim.SetFault(Fault{FaultKind::BadCrc, 0, std::nullopt, 2});
    const unsigned before = sim.RequestCount(modbus::FnReadInput);
    ASSERT_TRUE(WaitUntil([&] { return sim.RequestCount(modbus::FnReadInput) >= before + 3; }, EventLimit));
    EXPECT_TRUE(view.Messages().empty()) << "only failures in a row count";
    measuring = false;
    ASSERT_EQ(run.wait_for(EventLimit), std::future_status::ready);
    EXPECT_TRUE(PortClosed());
}

TEST_F(Flows, ThirdFailedReadInARowGivesUp)
{
    sim.SetFault(Fault{FaultKind::Exception, 4, std::nullopt, std::nullopt});
    // Pauses long enough that a third cycle would stand out on a loaded machine.
    Timing slower = timing;
    slower.reopenPause = milliseconds(400);
    // A cycle of 600 ms. Three reads leave two cycles, so at least 1200 ms and under 1800 ms,
    // while a third cycle would reach 1800.
    slower.turnPause = milliseconds(200);
    MeasuringFlag measuring{true};
    const auto start = steady_clock::now();
    MeasurementLoop(master, Line(), measuring, view, slower).Run();
    const auto took = duration_cast<milliseconds>(steady_clock::now() - start).count();
    EXPECT_EQ(view.Messages(), Messages{msg::ReadFailed});
    EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 3u);
    // Two close-wait-reopen cycles between the three reads.
    const auto cycle = (slower.reopenPause + slower.turnPause).count();
    EXPECT_GE(took, 2 * cycle);
    EXPECT_LT(took, 3 * cycle);
    EXPECT_TRUE(PortClosed());
}

TEST_F(Flows, ExitDuringAReadFinishesThatTurnAndStops)
{
    sim.SetScriptedReadings(ScriptedReading(777, 1));
    // Late, but within the header's time-out.
    sim.SetFault(Fault{FaultKind::Delay, 100, std::nullopt, std::nullopt});
    MeasuringFlag measuring{true};
    auto run = std::async(std::launch::async, [&] {
        Loop(measuring).Run();
    });
    ASSERT_TRUE(WaitUntil([&] { return sim.RequestCount(modbus::FnReadInput) == 1; }, EventLimit));
    measuring = false;   // the reply is still on its way
    ASSERT_EQ(run.wait_for(EventLimit), std::future_status::ready);
    // Exactly one request: the loop checks the flag before starting another turn, not during the
    // exchange.
    EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 1u);
    EXPECT_DOUBLE_EQ(view.Gauge(Quantity::Power).Value(), 77.7) << "the turn under way completes";
    EXPECT_TRUE(view.Messages().empty());
    EXPECT_TRUE(PortClosed());
}

TEST_F(Flows, FlagClearedBeforeTheFirstLookOpensAndClosesThePortAndReadsNothing)
{
    // The line as another program left it; the loop's open sets it to the Port settings and
    // its close gives it back so.
    const LineWatch line(sim.SlavePath());
    ASSERT_TRUE(line.Valid());
    const termios terminal = TerminalSettings(line.Settings());
    ASSERT_EQ(::tcsetattr(line.Fd(), TCSANOW, &terminal), 0);
    const termios before = line.Settings();
    DeviceEvents opens(sim.SlavePath());
    ASSERT_TRUE(opens.Watching());

    MeasuringFlag measuring{false};
    // The loop opens the port before it looks at the flag, which is why an open and a close are
    // expected even though nothing is read.
    Loop(measuring).Run();

    // One open and one close with write access: the port was opened once, and nothing else touched
    // the node.
    EXPECT_EQ(opens.Events(), (std::vector<uint32_t>{IN_OPEN, IN_CLOSE_WRITE}))
        << "the port was opened and closed again";
    EXPECT_TRUE(SameLineSettings(line.Settings(), before));
    EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 0u);
    EXPECT_TRUE(view.Messages().empty());
    EXPECT_TRUE(PortClosed());
}

TEST_F(Flows, MissingDeviceSaysSoOnceForEveryCommand)
{
    const LineSettings missing{PortName{Port, "/dev/does-not-exist-vevozi"}, 9600};
    const CommandContext context{master, missing, view};
    MeasuringFlag measuring{true};
    // Only the loop reports OpenFailed as its end, and it tells that end to the view before it
    // shows the box.
    EXPECT_EQ(MeasurementLoop(master, missing, measuring, view, timing).Run(), MeasuringEnd::OpenFailed);
    ASSERT_EQ(view.Endings().size(), 1u);
    EXPECT_EQ(view.Endings()[0].messagesBefore, 0u) << "the end is told before the box";
    RunSetParameters(context);
    RunClearEnergy(context);
    RunCalibrate(context);
    RunSetParameterIn(context);
    // Five messages: one from the loop and one from each of the four commands. The last, literal
    // text is the message the internal-parameter flow shows.
    EXPECT_EQ(view.Messages(), (Messages{msg::OpenFailed, msg::OpenFailed, msg::OpenFailed,
                                         msg::OpenFailed, "打开串口失败!"}));
    for (const std::string& details : view.Details()) {
        // Every details text starts with the location, carries the system's error text, and ends
        // with a hint.
        EXPECT_EQ(details.rfind("COM5 (/dev/does-not-exist-vevozi): ", 0), 0u) << details;
        EXPECT_NE(details.find("No such file or directory"), std::string::npos) << details;
        EXPECT_NE(details.find("\nhint: plug in the adapter"), std::string::npos) << details;
    }
    // No dialog can open without a port.
    EXPECT_EQ(view.parameterDialogs + view.internalDialogs, 0);
    EXPECT_TRUE(PortClosed());
}

// The write covers registers 0 to 3 only. So register 4 keeps 2305 even though the dialog shows
// 230, and register 5 is never written.
TEST_F(Flows, SetParametersWritesTheEditedAddressAndRegisterThreeAsRead)
{
    sim.SetHoldingRegister(3, 0x0102);
    sim.SetHoldingRegister(4, 2305);
    const uint16_t stdCurrent = sim.HoldingRegister(5);
    view.editParameters = [](ParameterValues& v) {
        v.address = 17;
        return true;
    };
    RunSetParameters(Context());
    EXPECT_EQ(view.shownParameters.stdVoltage, 230u);
    EXPECT_EQ(view.Messages(), Messages{msg::SetParametersOk});
    EXPECT_EQ(sim.HoldingRegister(2), 17);
    EXPECT_EQ(sim.HoldingRegister(3), 0x0102) << "register 3 goes back as it was read";
    EXPECT_EQ(sim.HoldingRegister(4), 2305);
    EXPECT_EQ(sim.HoldingRegister(5), stdCurrent);
    EXPECT_TRUE(PortClosed());
}

TEST_F(Flows, SetParametersCancelledWritesNothingAndSaysNothing)
{
    // The dialog changes the address but returns false, so nothing is sent despite the edit.
    view.editParameters = [](ParameterValues& v) {
        v.address = 99;
        return false;
    };
    RunSetParameters(Context());
    EXPECT_EQ(view.parameterDialogs, 1);
    EXPECT_EQ(sim.RequestCount(modbus::FnWriteMultiple), 0u);
    EXPECT_TRUE(view.Messages().empty());
    EXPECT_TRUE(PortClosed());
}

TEST_F(Flows, SetParametersFailuresSaySo)
{
    view.editParameters = [](ParameterValues&) { return true; };
    sim.SetFault(Fault{FaultKind::Silent, 0, modbus::FnWriteMultiple, std::nullopt});
    RunSetParameters(Context());
    EXPECT_EQ(view.Messages(), Messages{msg::SetParametersFailed});

    sim.SetFault(Fault{FaultKind::BadCrc, 0, modbus::FnReadHolding, std::nullopt});
    RunSetParameters(Context());
    EXPECT_EQ(view.Messages().back(), msg::ReadParametersFailed);
    // The count is still 1 from the first call, which got its dialog before its write failed.
    EXPECT_EQ(view.parameterDialogs, 1) << "no dialog after a failed read";
    EXPECT_TRUE(PortClosed());
}

TEST_F(Flows, ClearEnergyResetsTheCounterThenTheGauge)
{
    sim.SetEnergyWh(123456);
    RecordingGauge& energy = view.Gauge(Quantity::Energy);
    energy.SetPrecision(2);
    energy.ClearCalls();
    RunClearEnergy(Context());
    // The simulator's counter may move again after the reset, so a small value is accepted rather
    // than exactly zero.
    EXPECT_LT(sim.EnergyWh(), 10u);
    EXPECT_EQ(view.Messages(), Messages{msg::ClearEnergyOk});
    // The energy gauge switches to Wh and then shows 0, in that order.
    EXPECT_EQ(energy.Calls(), (std::vector<std::string>{"units Wh", "value 0"}));
    EXPECT_EQ(energy.Precision(), 2) << "precision left as it was";

    energy.ClearCalls();
    sim.SetFault(Fault{FaultKind::Exception, 4, std::nullopt, std::nullopt});
    RunClearEnergy(Context());
    EXPECT_EQ(view.Messages().back(), msg::ClearEnergyFailed);
    // A failed reset leaves the gauge untouched.
    EXPECT_TRUE(energy.Calls().empty());
    EXPECT_TRUE(PortClosed());
}

TEST_F(RealTimeFlows, CalibrateTakesThreeSecondsAndReportsTheOutcome)
{
    const auto start = steady_clock::now();
    RunCalibrate(Context());
    // The module's calibration pause is waited out at real timing, so the flow takes at least
    // three seconds.
    EXPECT_GE(duration_cast<milliseconds>(steady_clock::now() - start).count(), 3000);
    EXPECT_EQ(view.Messages(), Messages{msg::CalibrationOk});

    sim.SetFault(Fault{FaultKind::Exception, 4, std::nullopt, std::nullopt});
    RunCalibrate(Context());
    EXPECT_EQ(view.Messages().back(), msg::CalibrationFailed);
    EXPECT_TRUE(PortClosed());
}

TEST_F(Flows, CalibrateWhoseCommandCannotBeSentStillWaitsThenFails)
{
    // The line stops taking output: the command's write times out.
    const int line = ::open(sim.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(line, 0);
    // TCOOFF suspends output on this line, so the master's write cannot complete and the
    // calibration command never reaches the simulator.
    ASSERT_EQ(::tcflow(line, TCOOFF), 0);
    const auto start = steady_clock::now();
    RunCalibrate(Context());
    const auto took = duration_cast<milliseconds>(steady_clock::now() - start).count();
    ::tcflow(line, TCOON);
    ::close(line);
    EXPECT_GE(took, timing.calibratePause.count()) << "the module's calibration time is waited out all the same";
    EXPECT_EQ(view.Messages(), Messages{msg::CalibrationFailed});
    EXPECT_EQ(sim.RequestCount(modbus::FnCalibrate), 0u);
    EXPECT_TRUE(PortClosed());
}

TEST_F(Flows, SetParameterInWritesRegisters13To21Only)
{
    // Registers 0 to 12 are recorded first; the write must leave every one of them as it was.
    std::array<uint16_t, 13> before{};
    for (std::size_t r = 0; r < before.size(); ++r)
        before[r] = sim.InternalRegister(r);
    view.editTexts = [](InternalTexts& t) {
        TextOf(t, InternalField::ModuleNumber) = "010203040506";
        TextOf(t, InternalField::PulseRate) = "0012";
        TextOf(t, InternalField::AngleCorrection) = "7";
        TextOf(t, InternalField::PowerCompensation) = "0001FFFE";
        TextOf(t, InternalField::VoltageCalibration) = "FFFFFFFF";   // read-only: never sent
        return true;
    };
    RunSetParameterIn(Context());
    EXPECT_EQ(view.Messages(), Messages{"写入参数成功!"});
    // The module number fills registers 13 to 15 in text order, two digits a byte: "0102" goes to
    // 13 and "0506" to 15.
    EXPECT_EQ(sim.InternalRegister(13), 0x0102);
    EXPECT_EQ(sim.InternalRegister(15), 0x0506);
    EXPECT_EQ(sim.InternalRegister(16), 0x0012);
    EXPECT_EQ(sim.InternalRegister(17), 0x0007);
    // For a two-register field, the last four digits go to the first register: "0001FFFE" puts
    // FFFE in 18 and 0001 in 19.
    EXPECT_EQ(sim.InternalRegister(18), 0xFFFE);
    EXPECT_EQ(sim.InternalRegister(19), 0x0001);
    for (std::size_t r = 0; r < before.size(); ++r)
        EXPECT_EQ(sim.InternalRegister(r), before[r]) << r;
    EXPECT_TRUE(PortClosed());
}

TEST_F(Flows, SetParameterInRefusesTextThatDoesNotFillItsGroups)
{
    view.editTexts = [](InternalTexts& t) {
        // Empty text for a one-register field is refused before anything is sent.
        TextOf(t, InternalField::PulseRate) = "";
        return true;
    };
    RunSetParameterIn(Context());
    EXPECT_EQ(view.Messages(), Messages{"脉冲速率须为 1 到 4 位十六进制数字，参数未写入!"});
    EXPECT_EQ(sim.RequestCount(modbus::FnWriteInternal), 0u);

    view.editTexts = [](InternalTexts&) { return false; };
    RunSetParameterIn(Context());
    EXPECT_EQ(view.Messages().size(), 1u) << "Cancel shows nothing";
    EXPECT_EQ(sim.RequestCount(modbus::FnWriteInternal), 0u);

    sim.SetFault(Fault{FaultKind::ShortReply, 0, modbus::FnReadInternal, std::nullopt});
    RunSetParameterIn(Context());
    EXPECT_EQ(view.Messages().back(), "读取参数失败!");
    // The refused edit and the cancel each opened a dialog. The failed read opens none, which
    // leaves the count at 2.
    EXPECT_EQ(view.internalDialogs, 2);
    EXPECT_TRUE(PortClosed());
}
