// A hostile far end: every wrong reply of tests/support/ReplyFrames.h, played over a
// pseudo-terminal to the measurement loop and to each command. Nothing may be taken from it:
// no gauge set, no dialog filled, no success reported; the user gets today's failure message.
#include "core/CalibrationCommands.h"
#include "core/MeasurementLoop.h"
#include "core/Messages.h"
#include "core/MeterCommands.h"
#include "modbus/ModbusProtocol.h"
#include "tests/core/RecordingView.h"
#include "tests/support/FastTiming.h"
#include "tests/support/ScriptedPeer.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace modbus;
using Messages = std::vector<std::string>;

namespace {
// Port 6 shows as COM6 in the failure details, as the device-name test checks.
constexpr uint8_t Port = 6;

// Names each instantiated case after its reply case, so test output says which wrong reply failed.
std::string CaseName(const ::testing::TestParamInfo<ReplyCase>& row)
{
    return TestNameOf(row.param);
}

// At a fraction of real time: a missing or short reply waits out the port's time-outs.
class HostilePeer : public ::testing::TestWithParam<ReplyCase> {
protected:
    // The master gets the fixture's fast timing on construction, so its time-outs match the timing
    // the measurement loop is given.
    HostilePeer() { ApplyTiming(master, timing); }
    // The far end answers with `replies`, by function code.
    void Play(std::map<uint8_t, Bytes> replies)
    {
        // The peer is built per test because each test scripts its own replies, which is why it is
        // held in an optional.
        peer.emplace(std::move(replies));
        ASSERT_TRUE(peer->Valid());
    }
    // Uses the peer's device path at 9600 baud, so it may only be called after Play.
    LineSettings Line() const { return LineSettings{PortName{Port, peer->DevicePath()}, 9600}; }
    CommandContext Context() { return CommandContext{master, Line(), view}; }
    // True only when no recording gauge has recorded any call.
    bool NoGaugeSet()
    {
        for (RecordingGauge& gauge : view.recorders)
            if (!gauge.Calls().empty())
                return false;
        return true;
    }
    const Bytes& Wrong() const { return GetParam().reply; }

    const Timing timing = FastTiming();
    std::optional<ScriptedPeer> peer;
    CModBusRtu master;
    RecordingView view;
};

// One fixture class per function code lets each suite be instantiated with the wrong replies for
// that code alone.
class HostileMeasurementReply : public HostilePeer {};
class HostileParameterReply : public HostilePeer {};
class HostileParameterWriteReply : public HostilePeer {};
class HostileEnergyResetReply : public HostilePeer {};
class HostileCalibrationReply : public HostilePeer {};
class HostileInternalReply : public HostilePeer {};
class HostileInternalWriteReply : public HostilePeer {};

TEST_P(HostileMeasurementReply, ShowsNoReadingAndGivesUpAfterThreeFailures)
{
    Play({{FnReadInput, Wrong()}});
    MeasuringFlag measuring{true};
    // The loop runs on its own thread. The main thread checks every 20 ms and clears the flag as
    // soon as any gauge was set, so a wrong reply taken as a reading ends the run instead of
    // leaving it running, and the checks below then fail.
    auto run = std::async(std::launch::async, [&] {
        return MeasurementLoop(master, Line(), measuring, view, timing).Run();
    });
    // A reply taken for a reading would keep the loop going: stop it then, and fail below.
    while (run.wait_for(std::chrono::milliseconds(20)) == std::future_status::timeout)
        if (!NoGaugeSet())
            measuring = false;
    EXPECT_EQ(run.get(), MeasuringEnd::GaveUp);
    EXPECT_EQ(view.Messages(), Messages{msg::ReadFailed});
    // The loop gives up after the third failed read in a row, so exactly three requests reach the
    // peer.
    EXPECT_EQ(peer->Requests(FnReadInput), 3u) << "three failed reads in a row";
    EXPECT_TRUE(NoGaugeSet());
}

TEST_P(HostileParameterReply, OpensNoDialogAndWritesNothing)
{
    // A good write reply is scripted, and the dialog always confirms, so a wrongly accepted read
    // would lead to a write that the peer counts.
    Play({{FnReadHolding, Wrong()}, {FnWriteMultiple, GoodReply(FnWriteMultiple)}});
    view.editParameters = [](ParameterValues&) { return true; };
    RunSetParameters(Context());
    EXPECT_EQ(view.Messages(), Messages{msg::ReadParametersFailed});
    EXPECT_EQ(view.parameterDialogs, 0);
    EXPECT_EQ(peer->Requests(FnWriteMultiple), 0u);
}

TEST_P(HostileParameterWriteReply, IsNoSuccess)
{
    // Here the read succeeds and the dialog confirms, so exactly one write reaches the peer, and
    // its wrong reply must still end in the failure message.
    Play({{FnReadHolding, GoodReply(FnReadHolding)}, {FnWriteMultiple, Wrong()}});
    view.editParameters = [](ParameterValues&) { return true; };
    RunSetParameters(Context());
    EXPECT_EQ(view.Messages(), Messages{msg::SetParametersFailed});
    EXPECT_EQ(peer->Requests(FnWriteMultiple), 1u);
}

TEST_P(HostileEnergyResetReply, IsNoSuccessAndLeavesTheGauge)
{
    Play({{FnResetEnergy, Wrong()}});
    RunClearEnergy(Context());
    EXPECT_EQ(view.Messages(), Messages{msg::ClearEnergyFailed});
    EXPECT_TRUE(NoGaugeSet());
}

TEST_P(HostileCalibrationReply, IsNoSuccess)
{
    Play({{FnCalibrate, Wrong()}});
    RunCalibrate(Context());
    EXPECT_EQ(view.Messages(), Messages{msg::CalibrationFailed});
}

TEST_P(HostileInternalReply, OpensNoDialogAndWritesNothing)
{
    Play({{FnReadInternal, Wrong()}, {FnWriteInternal, GoodReply(FnWriteInternal)}});
    view.editTexts = [](InternalTexts&) { return true; };
    RunSetParameterIn(Context());
    EXPECT_EQ(view.Messages(), Messages{msg::InternalReadFailed});
    EXPECT_EQ(view.internalDialogs, 0);
    EXPECT_EQ(peer->Requests(FnWriteInternal), 0u);
}

TEST_P(HostileInternalWriteReply, IsNoSuccess)
{
    Play({{FnReadInternal, GoodReply(FnReadInternal)}, {FnWriteInternal, Wrong()}});
    view.editTexts = [](InternalTexts&) { return true; };
    RunSetParameterIn(Context());
    EXPECT_EQ(view.Messages(), Messages{msg::InternalWriteFailed});
    EXPECT_EQ(peer->Requests(FnWriteInternal), 1u);
}

// A device path that carries terminal escapes, missing or leading to a line that answers badly:
// the details (which the window also prints on stderr, a line each) show it escaped.
TEST(HostileDeviceName, IsShownEscapedInTheFailureDetails)
{
    // The expected text shows the escape byte and the newline as backslash-x sequences.
    const std::string escaped = "\\x1B[31mred\\x0A2";
    char dir[] = "/tmp/vevozi-hostile-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string device = std::string(dir) + "/x\x1b[31mred\n2";
    const LineSettings line{PortName{Port, device}, 9600};
    CModBusRtu master;
    ApplyTiming(master, FastTiming());
    RecordingView view;
    // The path does not exist yet, so this open fails and gives the first message.
    RunClearEnergy(CommandContext{master, line, view});

    ScriptedPeer peer({{FnReadInput, {0x00, 0x00, 0x00}}});
    ASSERT_TRUE(peer.Valid());
    // The same path now leads to a peer that answers a read with three zero bytes, so the loop
    // opens the port but its reads fail.
    ASSERT_EQ(::symlink(peer.DevicePath().c_str(), device.c_str()), 0);
    MeasuringFlag measuring{true};
    MeasurementLoop(master, line, measuring, view, FastTiming()).Run();

    EXPECT_EQ(view.Messages(), (Messages{msg::OpenFailed, msg::ReadFailed}));
    const std::string location = "COM6 (" + std::string(dir) + "/x" + escaped + ")";
    // Every details line must start with the escaped location and hold no raw escape byte.
    for (const std::string& details : view.Details()) {
        EXPECT_EQ(details.rfind(location, 0), 0u) << details;
        EXPECT_EQ(details.find('\x1b'), std::string::npos) << details;
    }
    ::unlink(device.c_str());
    ::rmdir(dir);
}

// Each suite runs once for every wrong reply listed for its function code.
INSTANTIATE_TEST_SUITE_P(Frames, HostileMeasurementReply, ::testing::ValuesIn(WrongReplies(FnReadInput)), CaseName);
INSTANTIATE_TEST_SUITE_P(Frames, HostileParameterReply, ::testing::ValuesIn(WrongReplies(FnReadHolding)), CaseName);
INSTANTIATE_TEST_SUITE_P(Frames, HostileParameterWriteReply, ::testing::ValuesIn(WrongReplies(FnWriteMultiple)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Frames, HostileEnergyResetReply, ::testing::ValuesIn(WrongReplies(FnResetEnergy)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Frames, HostileCalibrationReply, ::testing::ValuesIn(WrongReplies(FnCalibrate)), CaseName);
INSTANTIATE_TEST_SUITE_P(Frames, HostileInternalReply, ::testing::ValuesIn(WrongReplies(FnReadInternal)), CaseName);
INSTANTIATE_TEST_SUITE_P(Frames, HostileInternalWriteReply, ::testing::ValuesIn(WrongReplies(FnWriteInternal)),
                         CaseName);
} // namespace
