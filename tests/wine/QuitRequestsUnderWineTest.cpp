// The window's quit requests on Windows (platform/QuitRequests), under Wine: Ctrl+C, which Wine
// turns SIGINT into, sets the event the window's loop watches and runs the ending mark's
// function, and Drain() clears the event. A Linux program: CTest in the Windows build runs it
// with VEVOZI_WINE and VEVOZI_QUIT_CHILD_EXE set.
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

using namespace std::chrono;

namespace {
constexpr milliseconds RunWithin{30000};

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}
} // namespace

TEST(QuitRequestsUnderWine, CtrlCSetsTheWatchedEventAndRunsTheEndingMark)
{
    ASSERT_FALSE(Variable("VEVOZI_WINE").empty() || Variable("VEVOZI_QUIT_CHILD_EXE").empty())
        << "run by CTest in the Windows build";
    ChildProcess child({Variable("VEVOZI_WINE"), Variable("VEVOZI_QUIT_CHILD_EXE")});
    ASSERT_TRUE(child.WaitForOutput("ready\n", RunWithin)) << child.OutputSoFar();
    child.Signal(SIGINT);
    const ProcessResult run = child.Finish(RunWithin);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.out << run.err;
    EXPECT_EQ(run.out, "ready\nrequested\ndrained\n");
}
