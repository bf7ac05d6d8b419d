// Every failure box of the flows keeps its text and carries its cause as details: the COM port
// and device, and the status each exchange ended with, one fact a line.
#include "core/CalibrationCommands.h"
#include "core/MeasurementLoop.h"
#include "core/Messages.h"
#include "core/MeterCommands.h"
#include "modbus/ModbusProtocol.h"
#include "tests/core/RecordingView.h"
#include "tests/support/DeviceEvents.h"
#include "tests/support/FastTiming.h"
#include "tests/support/OthersTerminal.h"
#include "tests/support/SimulatorFixture.h"
#include "tests/support/WaitUntil.h"
#include "transport/SimulatorClaim.h"

#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/file.h>
#include <thread>

namespace {
// At a fraction of real time: the silent module's time-outs are waited out.
class FailureDetails : public SimulatorFixture {
protected:
    // The timing is applied once in the constructor, so every flow in these tests runs against the
    // shortened time-outs.
    FailureDetails() { ApplyTiming(master, FastTiming()); }
    LineSettings Line() const { return LineSettings{ModulePort(), 9600}; }
    CommandContext Context() { return CommandContext{master, Line(), view}; }
    // The prefix every detail line starts with pairs the COM name with the device path behind it.
    std::string Location() { return "COM5 (" + sim.DevicePath() + ")"; }

    CModBusRtu master;
    RecordingView view;
};

// One row: the fault the simulator injects, the command flow that meets it, the box text expected,
// and the status expected after the location.
struct DetailsCase {
    const char* name;
    Fault fault;
    void (*flow)(const CommandContext&);
    const char* text;
    // The location and the colon that go before this status are added by the test.
    const char* status;   // after "COMn (device): "
};

// The fourth field is the number of times the fault fires. Leaving it empty makes every request
// with the given function code fail, so a flow never gets a good retry.
Fault Always(FaultKind kind, uint8_t function, unsigned value = 0)
{
    return Fault{kind, value, function, std::nullopt};
}
} // namespace

TEST_F(FailureDetails, EachFailedCommandNamesThePortAndTheStatus)
{
    // Each row fails either the read or the write step of a flow. An exception row's value is the
    // exception code, and that code appears in the status.
    const std::vector<DetailsCase> cases = {
        {"parameters not read", Always(FaultKind::Silent, modbus::FnReadHolding), &RunSetParameters,
         msg::ReadParametersFailed, "no reply or reply too short"},
        {"parameters not written", Always(FaultKind::Exception, modbus::FnWriteMultiple, 3),
         &RunSetParameters, msg::SetParametersFailed, "module exception code 3"},
        {"energy not cleared", Always(FaultKind::BadCrc, modbus::FnResetEnergy), &RunClearEnergy,
         msg::ClearEnergyFailed, "CRC mismatch"},
        {"calibration refused", Always(FaultKind::Exception, modbus::FnCalibrate, 4), &RunCalibrate,
         msg::CalibrationFailed, "module exception code 4"},
        {"internal block not read", Always(FaultKind::ShortReply, modbus::FnReadInternal),
         &RunSetParameterIn, msg::InternalReadFailed, "no reply or reply too short"},
        {"internal block not written", Always(FaultKind::Exception, modbus::FnWriteInternal, 2),
         &RunSetParameterIn, msg::InternalWriteFailed, "module exception code 2"},
    };
    // Both dialogs confirm unchanged, so the flows go on to their write step and the write-failure
    // rows are reached.
    view.editParameters = [](ParameterValues&) { return true; };
    view.editTexts = [](InternalTexts&) { return true; };
    for (const DetailsCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim.SetFault(c.fault);
        c.flow(Context());
        // The view gathers messages over all rows, so only the last message and the last details
        // belong to this row.
        ASSERT_FALSE(view.Messages().empty());
        EXPECT_EQ(view.Messages().back(), c.text);
        EXPECT_EQ(view.Details().back(), Location() + ": " + c.status);
    }
}

TEST_F(FailureDetails, FailedToReadListsEachTry)
{
    // Exception code 4 on every function, every time, so each of the loop's reads fails.
    sim.SetFault(Fault{FaultKind::Exception, 4, std::nullopt, std::nullopt});
    MeasuringFlag measuring{true};
    EXPECT_EQ(MeasurementLoop(master, Line(), measuring, view, FastTiming()).Run(), MeasuringEnd::GaveUp);
    EXPECT_EQ(view.Messages(), std::vector<std::string>{msg::ReadFailed});
    ASSERT_EQ(view.Endings().size(), 1u);
    EXPECT_EQ(view.Endings()[0].end, MeasuringEnd::GaveUp);
    EXPECT_EQ(view.Endings()[0].messagesBefore, 0u) << "the end is told before the box, which waits for the user";
    // Details give the location once and then one line per failed read, three reads before the
    // loop gives up.
    EXPECT_EQ(view.Details().back(), Location() +
                                         "\nread 1: module exception code 4"
                                         "\nread 2: module exception code 4"
                                         "\nread 3: module exception code 4");
}

TEST_F(FailureDetails, AnUnpluggedAdapterShowsTheFailedReopenWithItsHint)
{
    sim.SetScriptedReadings(ScriptedReading(100, 1));
    MeasuringFlag measuring{true};
    // The thread waits until the first measurement request has reached the simulator, so the
    // unplug comes while measuring is already under way.
    std::thread unplug([&] {
        while (sim.RequestCount(modbus::FnReadInput) == 0)
            std::this_thread::yield();
        sim.Unplug();
    });
    EXPECT_EQ(MeasurementLoop(master, Line(), measuring, view, FastTiming()).Run(), MeasuringEnd::GaveUp);
    unplug.join();
    const std::string details = view.Details().back();
    // An rfind at position 0 checks for a prefix: the details must begin with the location and the
    // first read.
    EXPECT_EQ(details.rfind(Location() + "\nread 1: ", 0), 0u) << details;
    // The reopen between reads fails on its own line, with its own location and an open error,
    // followed by a hint.
    EXPECT_NE(details.find("\nreopen: " + Location() + ": 'open' failed"), std::string::npos) << details;
    EXPECT_NE(details.find("\nhint: "), std::string::npos) << details;
    EXPECT_NE(details.find("\nread 3: "), std::string::npos) << details;
}

TEST(FailureDetailsStaleLink, AKilledSimulatorsLinkIsNotReopenedIntoAnotherProgramsTerminal)
{
    TempDirectory dir;
    // The link is named COM1, yet the port at 278 is numbered 5. The COM name in the details comes
    // from the PortName, not from the file name.
    const std::string link = dir / "COM1";
    PtyPair module;   // the simulator's line; it stays silent
    OthersTerminal other;
    ASSERT_TRUE(module.Valid() && other.Valid());
    // Published as the simulator publishes it: the link, and the claim it holds beside it.
    std::filesystem::create_symlink(module.SlavePath(), link);
    UniqueFd claim(::open(ClaimFileOf(link).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644));
    // LOCK_NB makes the test fail at once instead of blocking if the claim is already held.
    ASSERT_EQ(::flock(claim.Get(), LOCK_EX | LOCK_NB), 0);
    DeviceEvents opens(module.SlavePath());
    ASSERT_TRUE(opens.Watching());

    CModBusRtu master;
    ApplyTiming(master, FastTiming());
    RecordingView view;
    MeasuringFlag measuring{true};
    const PortName port{5, link};
    // The loop runs on its own thread so this thread can swap the link behind it while it
    // measures.
    auto run = std::async(std::launch::async, [&] {
        return MeasurementLoop(master, LineSettings{port, 9600}, measuring, view, FastTiming()).Run();
    });
    // The link is swapped only once the loop has really opened the module's line.
    ASSERT_TRUE(WaitUntil([&] { return !opens.Events().empty(); }, std::chrono::milliseconds(15000)))
        << "the loop holds the simulator's line";
    // Killed with kill -9: its line hangs up, its claim goes, its link stays and now leads
    // into a terminal that is another program's (here by another number; the port cannot
    // tell a number given away from another anyway).
    std::filesystem::remove(link);
    std::filesystem::create_symlink(other.Path(), link);
    // Releasing the claim and hanging up the module's side makes the loop's reads fail. Its reopen
    // then finds the link with a claim nobody holds.
    claim.Reset();
    module.CloseMaster();

    EXPECT_EQ(run.get(), MeasuringEnd::GaveUp);
    ASSERT_FALSE(view.Details().empty());
    const std::string details = view.Details().back();
    EXPECT_NE(details.find("\nreopen: COM5 (" + link + "): " + link + " is a link its simulator left behind (" +
                           ClaimFileOf(link) + " is held by nobody); " + other.Path() +
                           " is left alone\nhint: the line behind the name is gone"),
              std::string::npos)
        << details;
    // The other program's terminal must receive nothing from the loop.
    EXPECT_EQ(other.Touched(), "");
}
