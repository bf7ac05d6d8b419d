// A quit request from outside while measuring, as the system sends it (SIGTERM at logout or
// from a service manager, SIGHUP when the terminal goes, SIGINT for Ctrl+C): the program stops
// its loop, joins its worker and ends by itself, with exit code 0, within one read time-out.
#include "modbus/ModbusProtocol.h"
#include "tests/support/BlockedPipe.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/WaitUntil.h"
#include "tools/sim/ModuleSimulator.h"
#include "transport/CSerial.h"
#include "transport/ComPortName.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>

using namespace std::chrono;

namespace {
// A silent read waits this long: the total read time-out for the 25-byte measurement reply.
const milliseconds ReadTimeout =
    PortTimeouts{}.readTotalConstant +
    PortTimeouts{}.readTotalPerByte * modbus::ReadReplyLength(modbus::MeasurementRegisterCount);
// The program's own teardown on a busy machine.
constexpr milliseconds EndMargin{2000};
} // namespace

TEST(QuitSignal, DuringASilentReadTheProgramEndsByItselfWithinOneReadTimeout)
{
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(::strsignal(signal));
        ModuleSimulator sim;
        ASSERT_TRUE(sim.Start()) << sim.Error();
        sim.SetFault(Fault{FaultKind::Silent, 0, std::nullopt, std::nullopt});
        ChildProcess child({VEVOZI_MEASURING_CHILD}, {ComPortEnvironmentName(1) + "=" + sim.DevicePath()});
        ASSERT_TRUE(child.Started());
        ASSERT_TRUE(WaitUntil([&] { return sim.RequestCount(modbus::FnReadInput) == 1; }, seconds(20)))
            << "the program never started measuring";
        // A read is under way: the loop may end only after it, and then at once.
        child.Signal(signal);
        const ProcessResult end = child.Finish(ReadTimeout + EndMargin);
        ASSERT_FALSE(end.timedOut) << "still running";
        ASSERT_TRUE(end.exited) << "killed by the signal instead of ending";
        EXPECT_EQ(end.exitCode, 0);
        EXPECT_EQ(end.out, "measuring\nended\n");
        EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 1u) << "no read after the request";
    }
}

TEST(QuitSignal, ABlockedStderrDoesNotHoldTheProgramUp)
{
    // COM1 cannot open, so the worker tells why on stderr: a full pipe nobody reads. (A
    // runtime folder of its own keeps Qt from warning on stderr while the program starts,
    // which would wait for the pipe before any quit request could be taken.)
    TempDirectory dir;
    BlockedPipe stderrPipe;
    ASSERT_TRUE(stderrPipe.Full());
    ChildProcess child({VEVOZI_MEASURING_CHILD},
                       {ComPortEnvironmentName(1) + "=" + dir / "unplugged", "XDG_RUNTIME_DIR=" + dir.Path()},
                       ChildOutput{ChildOutput::Captured, stderrPipe.WriteEnd()});
    ASSERT_TRUE(child.WaitForOutput("measuring\n", seconds(20)));
    child.Signal(SIGTERM);
    const ProcessResult end = child.Finish(EndMargin);
    ASSERT_FALSE(end.timedOut) << "still running";
    ASSERT_TRUE(end.exited) << "killed by the signal instead of ending";
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(end.out, "measuring\nended\n");
}

// The same with the GUI thread itself waiting for the blocked stderr (one of Qt's warnings): the
// event loop cannot take the request until the signal's handler has marked the program as
// ending, which gives the line up.
TEST(QuitSignal, AStderrBlockedOnTheGuiThreadDoesNotHoldTheProgramUp)
{
    TempDirectory dir;
    ModuleSimulator sim;
    ASSERT_TRUE(sim.Start()) << sim.Error();
    BlockedPipe stderrPipe;
    ASSERT_TRUE(stderrPipe.Full());
    ChildProcess child({VEVOZI_MEASURING_CHILD},
                       {ComPortEnvironmentName(1) + "=" + sim.DevicePath(), "XDG_RUNTIME_DIR=" + dir.Path(),
                        "VEVOZI_TEST_WARN_ON_GUI_THREAD=1"},
                       ChildOutput{ChildOutput::Captured, stderrPipe.WriteEnd()});
    ASSERT_TRUE(child.WaitForOutput("warning\n", seconds(20))) << child.OutputSoFar();
    child.Signal(SIGTERM);
    const ProcessResult end = child.Finish(ReadTimeout + EndMargin);
    ASSERT_FALSE(end.timedOut) << "still running";
    ASSERT_TRUE(end.exited) << "killed by the signal instead of ending";
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(end.out, "measuring\nwarning\nended\n");
}
