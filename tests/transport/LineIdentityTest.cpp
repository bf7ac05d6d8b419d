// A reopen reaches the line the port had, or nothing: a name that leads elsewhere now (a link a
// killed simulator left behind, its /dev/pts number since given to another program) fails the
// open, and the terminal it leads to is never set up, made exclusive or written to.
#include "platform/UniqueFd.h"
#include "tests/support/OthersTerminal.h"
#include "tests/support/TempDirectory.h"
#include "transport/CSerial.h"
#include "transport/LineIdentity.h"
#include "transport/SimulatorClaim.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>

using namespace std::chrono;
namespace fs = std::filesystem;

namespace {
class PortBehindALink : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(first.Valid());
        ASSERT_TRUE(other.Valid());
        port.SetDevicePath(link);
        port.SetBaudRate(9600);
    }
    void PointLinkAt(const std::string& target)
    {
        fs::remove(link);
        fs::create_symlink(target, link);
    }
    // A running simulator's claim on the link, as LinkClaim holds it.
    void HoldClaim()
    {
        claim = UniqueFd(::open(ClaimFileOf(link).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644));
        ASSERT_EQ(::flock(claim.Get(), LOCK_EX | LOCK_NB), 0);
    }
    void ExpectRefused(const std::string& text)
    {
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.LastFailure().kind, PortErrorKind::LineGone);
        EXPECT_EQ(port.LastError(), text);
    }

    TempDirectory dir;
    const std::string link = dir / "COM1";
    PtyPair first;
    OthersTerminal other;
    UniqueFd claim;
    CSerial port;
};

TEST_F(PortBehindALink, OfTheUsersOwnReopensOnlyTheDeviceItFirstReached)
{
    PointLinkAt(first.SlavePath());
    ASSERT_TRUE(port.Open()) << port.LastError();
    ASSERT_TRUE(port.Reopen()) << "the same terminal again: " << port.LastError();
    port.Close();

    PointLinkAt(other.Path());
    EXPECT_FALSE(port.Reopen());
    ExpectRefused(link + " now leads to " + other.Path() + ", not to the device opened there before; it is left alone");
    EXPECT_EQ(other.Touched(), "");
}

TEST_F(PortBehindALink, OfASimulatorLeadsOnlyWhileItsClaimIsHeld)
{
    PointLinkAt(first.SlavePath());
    HoldClaim();
    ASSERT_TRUE(port.Open()) << port.LastError();
    port.Close();
    // Started again, the simulator serves the link from another terminal.
    PointLinkAt(other.Path());
    ASSERT_TRUE(port.Reopen()) << port.LastError();
    port.Close();

    claim.Reset();   // killed: the link and its lock file stay, the lock goes
    const std::string refusal = link + " is a link its simulator left behind (" + ClaimFileOf(link) +
                                " is held by nobody); " + other.Path() + " is left alone";
    EXPECT_FALSE(port.Reopen());
    ExpectRefused(refusal);
    EXPECT_FALSE(port.Open()) << "not even as the first open";
    ExpectRefused(refusal);
    EXPECT_EQ(other.Touched(), "");
}

// Seen by a read, or not seen at all: the port was closed (between the tries of a failing
// read) when the far end went and another program's terminal took its number.
class PortOnAPseudoTerminal : public ::testing::TestWithParam<bool> {};

TEST_P(PortOnAPseudoTerminal, ThatHungUpIsNotReopenedOnTheTerminalGivenItsNumber)
{
    const bool seenByARead = GetParam();
    auto gone = std::make_unique<PtyPair>();
    ASSERT_TRUE(gone->Valid());
    const std::string path = gone->SlavePath();
    CSerial port;
    port.SetDevicePath(path);
    port.SetBaudRate(9600);
    ASSERT_TRUE(port.Open()) << port.LastError();
    if (!seenByARead)
        port.Close();
    gone->CloseMaster();
    if (seenByARead) {
        uint8_t byte = 0;
        unsigned got = 0;
        ASSERT_FALSE(port.Read(1, &byte, got));
        ASSERT_EQ(port.LastFailure().kind, PortErrorKind::HungUp);
        port.Close();
    }
    gone.reset();   // the number is free

    const OthersTerminal other(PtyPairAt(path, milliseconds(20000)));
    ASSERT_TRUE(other.Valid()) << path << " was not handed out again";
    EXPECT_FALSE(port.Reopen());
    EXPECT_EQ(port.LastFailure().kind, PortErrorKind::LineGone);
    EXPECT_EQ(port.LastError(),
              path + " leads to " + path + ", a new terminal: the one opened there before hung up; it is left alone");
    EXPECT_EQ(other.Touched(), "");
}

INSTANTIATE_TEST_SUITE_P(HangUp, PortOnAPseudoTerminal, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return row.param ? "SeenByARead" : "WhileThePortWasClosed";
                         });

struct NameCase {
    const char* name;
    std::string path;
    bool stable;
    bool pseudoTerminal;
};

TEST(LineReached, StableNamesAreTheSystemsOwnOutsideDevPts)
{
    TempDirectory dir;
    PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    fs::create_symlink("/dev/null", dir / "to-null");
    fs::create_symlink(pty.SlavePath(), dir / "to-pty");
    const std::vector<NameCase> cases = {
        {"a device node under /dev", "/dev/null", true, false},
        {"a link of the user's own to one", dir / "to-null", false, false},
        {"a pseudo-terminal", pty.SlavePath(), false, true},
        {"a link to a pseudo-terminal", dir / "to-pty", false, true},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        LineReached reached;
        ASSERT_TRUE(Reach(c.path, reached));
        EXPECT_EQ(reached.stableName, c.stable);
        EXPECT_EQ(reached.pseudoTerminal, c.pseudoTerminal);
        EXPECT_EQ(reached.claim, ClaimState::None);
    }
}
} // namespace
