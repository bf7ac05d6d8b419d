// A device path with terminal escapes in it never reaches a terminal raw: the tools print it
// escaped, whether the device is missing or answers badly.
#include "modbus/ModbusProtocol.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace std::chrono;

namespace {
const std::string Reader = VEVOZI_READ_BINARY;
constexpr milliseconds RunWithin{10000};
constexpr int ExitFailed = 1;
constexpr char Escape = '\x1b';

TEST(ReaderDevicePath, MissingDeviceIsNamedEscaped)
{
    // Expects stderr to start with the message and to show the escape byte as the text \x1B.
    const ProcessResult run = RunTool({Reader, "--device", "/tmp/x\x1b[31mred"}, {}, RunWithin);
    EXPECT_EQ(run.exitCode, ExitFailed);
    EXPECT_EQ(run.err.rfind("Failed to open COM-Port! COM1 (/tmp/x\\x1B[31mred): 'open' failed", 0), 0u)
        << run.err;
    // No raw ESC may appear anywhere in stderr, not only in the expected message.
    EXPECT_EQ(run.err.find(Escape), std::string::npos);
}

TEST(ReaderDevicePath, DeviceThatAnswersBadlyIsNamedEscaped)
{
    // The peer answers the read-input request with three zero bytes, and the reader is expected to
    // fail with "Failed to read!".
    ScriptedPeer peer({{modbus::FnReadInput, {0x00, 0x00, 0x00}}});
    ASSERT_TRUE(peer.Valid());
    TempDirectory dir;
    // The link's name carries a title-setting escape sequence ended by BEL. It points at the
    // peer's device, so the reader opens a working device under a hostile name.
    const std::string device = dir / "x\x1b]0;title\x07";
    ASSERT_EQ(::symlink(peer.DevicePath().c_str(), device.c_str()), 0);
    const ProcessResult run = RunTool({Reader, "--device", device, "--count", "1"}, {}, RunWithin);
    EXPECT_EQ(run.exitCode, ExitFailed);
    EXPECT_NE(run.err.find("COM1 (" + dir.Path() + "/x\\x1B]0;title\\x07): Failed to read!"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find(Escape), std::string::npos);
    // BEL is checked separately because it is not ESC.
    EXPECT_EQ(run.err.find('\x07'), std::string::npos);
}
} // namespace
