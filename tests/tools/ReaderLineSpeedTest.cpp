// vevozi-read at 115200 baud against vevozi-sim pacing its replies at 115200: a whole reading,
// and the line really set to that speed.
#include "tests/support/ChildProcess.h"
#include "tests/support/LineWatch.h"
#include "tests/support/TempDirectory.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono;

namespace {
const std::string Simulator = VEVOZI_SIM_BINARY;
const std::string Reader = VEVOZI_READ_BINARY;
constexpr milliseconds RunWithin{10000};

TEST(ReaderLineSpeed, ReadsAt115200FromASimulatorPacedAtIt)
{
    TempDirectory dir;
    const std::string link = dir / "COM1";
    ChildProcess sim({Simulator, "--link", link, "--baud", "115200", "--pace"});
    ASSERT_TRUE(sim.WaitForOutput("Ctrl-C stops", RunWithin));

    const LineWatch line(link);
    ASSERT_TRUE(line.Valid());
    const speed_t before = line.Speed();
    ASSERT_NE(before, static_cast<speed_t>(B115200));
    // Two reads far apart: the line is looked at between them, while the reader holds it.
    ChildProcess reader({Reader, "--device", link, "--baud", "115200", "--count", "2", "--interval", "2000"});
    ASSERT_TRUE(reader.WaitForOutput("\nAlarm ", RunWithin)) << reader.OutputSoFar();
    EXPECT_EQ(line.Speed(), static_cast<speed_t>(B115200));
    const ProcessResult run = reader.Finish(RunWithin);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    EXPECT_EQ(run.out.rfind("Voltage ", 0), 0u) << run.out;
    EXPECT_EQ(line.Speed(), before) << "given back as it was";

    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Finish(RunWithin).exitCode, EXIT_SUCCESS);
}
} // namespace
