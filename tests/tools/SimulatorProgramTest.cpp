// vevozi-sim run as a technician runs it: announced, reachable through its link, stopped by a
// signal without leaving the link behind, and never taking a link path that is not free for it.
#include "tests/support/PtyPair.h"
#include "tests/support/ChildProcess.h"
#include "tests/tools/HostLine.h"
#include "tests/support/TempDirectory.h"
#include "Version.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace std::chrono;
namespace fs = std::filesystem;

namespace {
// Every ChildProcess and RunTool call below starts this program, so each test exercises the built
// executable as a user would run it.
const std::string Simulator = VEVOZI_SIM_BINARY;
// Bounds every wait for output and for exit: a program that hangs or never announces itself fails
// the test after five seconds instead of stalling the run.
constexpr milliseconds RunWithin{5000};
// A bad command line must exit with this status, kept apart from EXIT_FAILURE, which a refused
// link gives.
constexpr int ExitUsage = 2;

// The parameter is the signal that stops the program; every stop signal must end it cleanly and
// remove its link.
class SimulatorProgram : public ::testing::TestWithParam<int> {};

TEST_P(SimulatorProgram, ServesItsLinkUntilSignalled)
{
    TempDirectory dir;
    const std::string link = dir / "COM1";
    // The fault is limited to function 4, so a request with another function at address 9 is
    // answered normally while the measurement read is refused.
    ChildProcess sim({Simulator, "--link", link, "--address", "9", "--fault", "exception:4", "--fault-function", "4"});
    // The program prints this once it is ready, so every check below runs against a started
    // simulator.
    ASSERT_TRUE(sim.WaitForOutput("Ctrl-C stops", RunWithin));
    ASSERT_TRUE(fs::is_symlink(link));

    HostLine host(link);
    // Parameters at its own address 9; the measurement read refused as the fault options say.
    EXPECT_EQ(host.Exchange({0x09, 0x03, 0x00, 0x00, 0x00, 0x07, 0x05, 0x40}).size(), 19u);
    // The expected reply is a standard Modbus exception frame: the request's address, the function
    // with its high bit set, the code 4 given by --fault, then the CRC.
    EXPECT_EQ(host.Exchange({0xF8, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x64, 0x64}), (Bytes{0xF8, 0x84, 0x04, 0x92, 0xF2}));

    // Any of the four signals must lead to a normal exit with status 0, the export line on
    // standard output and both the link and its lock file gone.
    sim.Signal(GetParam());
    const ProcessResult run = sim.Finish(RunWithin);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    EXPECT_NE(run.out.find("export VEVOZI_COM1=" + link), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_FALSE(fs::exists(link + ".lock")) << "its claim on the link goes with it";
}

// The name generator turns signal numbers into readable test names; only the four listed values
// reach it, so the default case names SIGQUIT.
INSTANTIATE_TEST_SUITE_P(StopSignals, SimulatorProgram, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& param) {
                             switch (param.param) {
                             case SIGINT: return std::string("Interrupt");
                             case SIGTERM: return std::string("Terminate");
                             case SIGHUP: return std::string("HangUp");
                             default: return std::string("Quit");
                             }
                         });

TEST(SimulatorProgramBus, PlaysAModuleAtEachListedAddressAndFaultsOneOfThem)
{
    TempDirectory dir;
    const std::string link = dir / "COM1";
    // Two modules share the line; "silent" is applied only to the one at address 7, so address 3
    // must still answer.
    ChildProcess sim({Simulator, "--link", link, "--address", "3,7", "--fault", "silent", "--fault-address", "7"});
    ASSERT_TRUE(sim.WaitForOutput("Ctrl-C stops", RunWithin));

    HostLine host(link);
    EXPECT_EQ(host.Exchange({0x03, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x71, 0xEF}).size(), 25u);
    // The 300 ms wait bounds how long the host listens; an empty result shows the faulted module
    // stayed silent.
    EXPECT_TRUE(host.Exchange({0x07, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x70, 0x6B}, milliseconds(300)).empty());
    // Set Parameters to module 3 with module 7's address: refused with exception 3.
    EXPECT_EQ(host.Exchange({0x03, 0x10, 0x00, 0x00, 0x00, 0x04, 0x08, 0x01, 0x00, 0xFC, 0x08, 0x07, 0x00, 0x03,
                             0x00, 0x01, 0xCE}),
              (Bytes{0x03, 0x90, 0x03, 0xAD, 0xC1}));

    sim.Signal(SIGTERM);
    const ProcessResult run = sim.Finish(RunWithin);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    // The start-up line must name both addresses and warn that the shared address 0xF8 makes every
    // module reply at once.
    EXPECT_NE(run.out.find("vevozi-sim: 2 modules on one bus, at addresses 3,7 (at 0xF8 all at once: their "
                           "replies collide) on /dev/pts/"),
              std::string::npos)
        << run.out;
    // The refused address change is also reported on standard output, naming both modules.
    EXPECT_NE(run.out.find("vevozi-sim: the module at address 3 refused address 7, which the module at address 7 "
                           "has: two modules at one address answer together\n"),
              std::string::npos)
        << run.out;
}

// A link path that is not free for a simulator: it refuses with a message, exit status 1, and
// leaves whatever is there as it was.
class SimulatorLinkRefused : public ::testing::Test {
protected:
    // Runs a second simulator to completion on the given path; only its exit status and output
    // matter here.
    ProcessResult RunOn(const std::string& path) { return RunTool({Simulator, "--link", path}, {}, RunWithin); }
    // A refusal means status 1, nothing on standard output, and standard error starting with the
    // fixed prefix and the link, then containing the specific reason.
    void ExpectRefused(const ProcessResult& run, const std::string& words)
    {
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.exitCode, EXIT_FAILURE);
        EXPECT_EQ(run.out, "");
        // rfind at position 0 returning 0 means the message starts with this text.
        EXPECT_EQ(run.err.rfind("vevozi-sim: cannot start: " + link, 0), 0u) << run.err;
        EXPECT_NE(run.err.find(words), std::string::npos) << run.err;
    }

    TempDirectory dir;
    const std::string link = dir / "COM1";
};

// A link held by a running simulator must be refused to a second one, must keep its target, and
// must become free again once the first exits.
TEST_F(SimulatorLinkRefused, WhileAnotherSimulatorServesIt)
{
    ChildProcess first({Simulator, "--link", link});
    ASSERT_TRUE(first.WaitForOutput("Ctrl-C stops", RunWithin));
    const fs::path served = fs::read_symlink(link);

    ExpectRefused(RunOn(link), "belongs to another running simulator");
    EXPECT_EQ(fs::read_symlink(link), served);
    // This four-byte frame comes back unchanged from a live simulator, which makes it a cheap
    // probe that the first one still serves.
    EXPECT_EQ(HostLine(link).Exchange({0xF8, 0x42, 0xC2, 0x41}), (Bytes{0xF8, 0x42, 0xC2, 0x41}))
        << "the first one still answers";

    first.Signal(SIGTERM);
    EXPECT_EQ(first.Finish(RunWithin).exitCode, EXIT_SUCCESS);
    ChildProcess second({Simulator, "--link", link});
    EXPECT_TRUE(second.WaitForOutput("Ctrl-C stops", RunWithin)) << "free again once the first has stopped";
}

// A link the user made to their own file is refused and both the link and the file stay untouched.
TEST_F(SimulatorLinkRefused, WhenItIsAUsersOwnLink)
{
    const std::string notes = dir / "notes.txt";
    std::ofstream(notes) << "mine";
    fs::create_symlink(notes, link);
    ExpectRefused(RunOn(link), "already links to " + notes);
    EXPECT_EQ(fs::read_symlink(link), fs::path(notes));
    EXPECT_TRUE(fs::exists(notes));
}

// A regular file at the link path is refused; symlink_status checks it is still a plain file and
// not replaced by a link.
TEST_F(SimulatorLinkRefused, WhenItIsAFile)
{
    std::ofstream(link) << "mine";
    ExpectRefused(RunOn(link), "is no link of the simulator's");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
}

// A link to a terminal that still exists is refused even though it points into /dev/pts, since the
// simulator cannot tell it is its own.
TEST_F(SimulatorLinkRefused, WhenItLinksToATerminalStillThere)
{
    PtyPair other;   // another program's terminal, which took a number a simulator once had
    ASSERT_TRUE(other.Valid());
    fs::create_symlink(other.SlavePath(), link);
    ExpectRefused(RunOn(link), "already links to " + other.SlavePath());
    EXPECT_EQ(fs::read_symlink(link), fs::path(other.SlavePath()));
}

// A link to a terminal that no longer exists is treated as stale: it is replaced by a fresh
// /dev/pts path that answers.
TEST(SimulatorLinkStale, ToAVanishedTerminalIsReplaced)
{
    TempDirectory dir;
    const std::string link = dir / "COM1";
    fs::create_symlink("/dev/pts/99999", link);   // beyond any pseudo-terminal the kernel hands out
    ChildProcess sim({Simulator, "--link", link});
    ASSERT_TRUE(sim.WaitForOutput("Ctrl-C stops", RunWithin));
    EXPECT_EQ(fs::read_symlink(link).string().rfind("/dev/pts/", 0), 0u);
    EXPECT_NE(fs::read_symlink(link), fs::path("/dev/pts/99999"));
    EXPECT_EQ(HostLine(link).Exchange({0xF8, 0x42, 0xC2, 0x41}), (Bytes{0xF8, 0x42, 0xC2, 0x41}));
}

// The link name contains an ESC byte; every message must print it as \x1B so it cannot steer the
// terminal, on both the refusal and the exit output.
TEST(SimulatorMessages, ShowDevicePathsEscaped)
{
    TempDirectory dir;
    const std::string link = dir / "x\x1b[31mred";
    const std::string shown = dir.Path() + "/x\\x1B[31mred";
    ChildProcess sim({Simulator, "--link", link});
    ASSERT_TRUE(sim.WaitForOutput("Ctrl-C stops", RunWithin));
    const ProcessResult refused = RunTool({Simulator, "--link", link}, {}, RunWithin);
    EXPECT_EQ(refused.err, "vevozi-sim: cannot start: " + shown + " belongs to another running simulator\n");
    sim.Signal(SIGTERM);
    const ProcessResult run = sim.Finish(RunWithin);
    EXPECT_NE(run.out.find("linked as " + shown + "\n"), std::string::npos) << run.out;
    // No raw ESC byte may reach standard output anywhere.
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
}

// Help must show the default training link as an export line and document the --fault option.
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

// "loud" is no fault kind, so parsing fails with the usage status and the message names the
// offending option.
TEST(SimulatorProgramHelp, BadOptionIsAUsageError)
{
    const ProcessResult run = RunTool({Simulator, "--fault", "loud"}, {}, RunWithin);
    EXPECT_EQ(run.exitCode, ExitUsage);
    EXPECT_NE(run.err.find("--fault"), std::string::npos) << run.err;
}
} // namespace
