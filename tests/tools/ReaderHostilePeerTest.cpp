// vevozi-read against a hostile far end: every wrong reply to the measurement read, played
// over a pseudo-terminal. A one-shot read prints no value, says why and exits 1.
#include "modbus/ModbusProtocol.h"
#include "modbus/ExchangeResult.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

using namespace std::chrono;

namespace {
const std::string Reader = VEVOZI_READ_BINARY;
constexpr milliseconds RunWithin{10000};
constexpr int ExitFailed = 1;

class ReaderHostilePeer : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReaderHostilePeer, PrintsNoValueAndExitsOne)
{
    ScriptedPeer peer({{modbus::FnReadInput, GetParam().reply}});
    ASSERT_TRUE(peer.Valid());
    const ProcessResult run = RunTool({Reader, "--device", peer.DevicePath(), "--count", "1"}, {}, RunWithin);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, ExitFailed);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Failed to read! " + ModbusStatusText(GetParam().result)), std::string::npos) << run.err;
    EXPECT_EQ(peer.Requests(modbus::FnReadInput), 1u);
}

INSTANTIATE_TEST_SUITE_P(Frames, ReaderHostilePeer, ::testing::ValuesIn(WrongReplies(modbus::FnReadInput)),
                         [](const ::testing::TestParamInfo<ReplyCase>& row) { return TestNameOf(row.param); });
} // namespace
