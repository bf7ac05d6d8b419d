// vevozi-sim run as a technician runs it: announced, reachable through its link, stopped by a
// signal without leaving the link behind.
#include "tests/tools/ChildProcess.h"
#include "tests/tools/HostLine.h"
#include "tests/tools/TempDirectory.h"
#include "Version.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

using namespace std::chrono;
namespace fs = std::filesystem;

namespace {
const std::string Simulator = VEVOZI_SIM_BINARY;
constexpr milliseconds RunWithin{5000};
constexpr int ExitUsage = 2;

class SimulatorProgram : public ::testing::TestWithParam<int> {};

TEST_P(SimulatorProgram, ServesItsLinkUntilSignalled)
{
    TempDirectory dir;
    const std::string link = dir / "COM1";
    ChildProcess sim({Simulator, "--link", link, "--address", "9", "--fault", "exception:4", "--fault-function", "4"});
    ASSERT_TRUE(sim.WaitForOutput("Ctrl-C stops", RunWithin));
    ASSERT_TRUE(fs::is_symlink(link));

    HostLine host(link);
    // Parameters at its own address 9; the measurement read refused as the fault options say.
    EXPECT_EQ(host.Exchange({0x09, 0x03, 0x00, 0x00, 0x00, 0x07, 0x05, 0x40}).size(), 19u);
    EXPECT_EQ(host.Exchange({0xF8, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x64, 0x64}), (Bytes{0xF8, 0x84, 0x04, 0x92, 0xF2}));

    sim.Signal(GetParam());
    const ProcessResult run = sim.Finish(RunWithin);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    EXPECT_NE(run.out.find("export VEVOZI_COM1=" + link), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

INSTANTIATE_TEST_SUITE_P(StopSignals, SimulatorProgram, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(param.param == SIGINT ? "Interrupt" : "Terminate");
                         });

TEST(SimulatorProgramHelp, ExplainsTrainingWithoutAModule)
{
    const ProcessResult run = RunTool({Simulator, "--help"}, {}, RunWithin);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS);
    EXPECT_NE(run.out.find("export VEVOZI_COM1=/tmp/vevozi-sim/COM1"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("--fault KIND"), std::string::npos);
}

TEST(SimulatorProgramHelp, VersionIsTheProjectVersion)
{
    const ProcessResult run = RunTool({Simulator, "--version"}, {}, RunWithin);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS);
    EXPECT_EQ(run.out, std::string("vevozi-sim ") + VevoziVersion + "\n");
    EXPECT_EQ(run.err, "");
}

TEST(SimulatorProgramHelp, BadOptionIsAUsageError)
{
    const ProcessResult run = RunTool({Simulator, "--fault", "loud"}, {}, RunWithin);
    EXPECT_EQ(run.exitCode, ExitUsage);
    EXPECT_NE(run.err.find("--fault"), std::string::npos) << run.err;
}
} // namespace
