// Who holds an id on the broker, step by step: what a reader does with the retained marker it
// finds, while it waits, and when its connection is taken.
#include "mqtt/IdClaim.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace std::chrono;
using Step = IdClaim::Step;

namespace {
// The wait after finding another reader's marker: Deadline lands exactly Grace after the
// connection, a Tick 1 ms before it yields None, and a Tick at it yields Claim.
constexpr milliseconds Grace{3000};
// Two markers of one other holder that differ only in the trailing count; finding the higher one
// after a lost connection means that holder claimed afresh.
const std::string Other = "bench-pc:4711:0badcafe 1";
const std::string OtherAgain = "bench-pc:4711:0badcafe 2";
// A default-constructed time point; the tests use only offsets from it.
const IdClaim::Clock::time_point T0{};

class Claim : public ::testing::Test {
protected:
    // A connection whose probe comes back after `marker` (none when empty).
    Step Connect(const std::string& marker, IdClaim::Clock::time_point at)
    {
        // Order matters: the connection comes first, then any retained marker, then this
        // connection's own probe payload, after which Tick decides on what was seen.
        claim.Connected(at);
        if (!marker.empty())
            claim.MarkerSeen(marker);
        claim.PayloadOnProbe(claim.ProbePayload());
        return claim.Tick(at);
    }

    // The claim's own nonce; ClaimMarker appends a claim count to it, " 1" on the first claim and
    // " 2" on the next.
    IdClaim claim{"lab:1:12345678", Grace};
};

TEST_F(Claim, TakesAnIdNobodyHolds)
{
    // No marker at all: it claims at once, without waiting the grace.
    EXPECT_EQ(Connect("", T0), Step::Claim);
    EXPECT_TRUE(claim.Held());
    EXPECT_EQ(claim.ClaimMarker(), "lab:1:12345678 1");
}

TEST_F(Claim, TakesBackItsOwnWithAFreshMarker)
{
    ASSERT_EQ(Connect("", T0), Step::Claim);
    claim.Lost();
    EXPECT_FALSE(claim.Held());
    // Its own marker found again is taken back at once, and the count goes from 1 to 2.
    EXPECT_EQ(Connect("lab:1:12345678 1", T0 + seconds(5)), Step::Claim);
    EXPECT_EQ(claim.ClaimMarker(), "lab:1:12345678 2") << "a waiting reader tells a live holder by this";
}

TEST_F(Claim, WaitsOutAStaleMarkerThenClaims)
{
    EXPECT_EQ(Connect(Other, T0), Step::None);
    EXPECT_TRUE(claim.Deciding());
    EXPECT_EQ(claim.Deadline(), T0 + Grace);
    EXPECT_EQ(claim.Tick(T0 + Grace - milliseconds(1)), Step::None);
    EXPECT_EQ(claim.Tick(T0 + Grace), Step::Claim);
    EXPECT_TRUE(claim.Held());
}

TEST_F(Claim, GivesUpWhenTheHolderClaimsAfreshWhileItWaits)
{
    ASSERT_EQ(Connect(Other, T0), Step::None);
    claim.Lost();   // the holder took its connection back
    // Losing the connection while deciding leaves the claim contested, not refused.
    EXPECT_TRUE(claim.Contested()) << "worth coming back to see";
    // OtherAgain carries count 2 where Other had 1, so the holder claimed while this one was away:
    // Refuse, with the holder named from the first two fields of the marker.
    EXPECT_EQ(Connect(OtherAgain, T0 + seconds(1)), Step::Refuse);
    EXPECT_FALSE(claim.Contested());
    EXPECT_TRUE(claim.Refused());
    EXPECT_EQ(claim.Holder(), "bench-pc, pid 4711");
    claim.Lost();
    claim.Connected(T0 + seconds(2));
    // Once refused, not even a Tick 8 s later on a new connection claims.
    EXPECT_EQ(claim.Tick(T0 + seconds(10)), Step::None) << "refused for good";
}

TEST_F(Claim, ALostConnectionWithTheSameMarkerFoundAgainWaitsOn)
{
    ASSERT_EQ(Connect(Other, T0), Step::None);
    claim.Lost();   // the network, not a holder: nobody claimed since
    EXPECT_EQ(Connect(Other, T0 + seconds(1)), Step::None);
    // The wait restarts with the new connection: the deadline is T0 + 1 s + 3000 ms, not T0 + 3000
    // ms.
    EXPECT_EQ(claim.Tick(T0 + seconds(1) + Grace), Step::Claim);
}

TEST_F(Claim, AMarkerClearedMeanwhileIsFree)
{
    ASSERT_EQ(Connect(Other, T0), Step::None);
    claim.Lost();
    EXPECT_EQ(Connect("", T0 + seconds(1)), Step::Claim);
}

TEST_F(Claim, DecidesWithoutAProbeThatNeverComesBack)
{
    claim.Connected(T0);
    // With no probe coming back, the grace still runs from Connected and ends in a claim.
    EXPECT_EQ(claim.Tick(T0 + Grace - milliseconds(1)), Step::None);
    EXPECT_EQ(claim.Tick(T0 + Grace), Step::Claim);
}

TEST_F(Claim, AProbeOfAnEarlierConnectionIsNotThisOnes)
{
    claim.Connected(T0);
    const std::string earlier = claim.ProbePayload();
    claim.Lost();
    claim.Connected(T0 + seconds(1));
    // A probe payload from the previous connection does not end this connection's look at the
    // marker.
    claim.PayloadOnProbe(earlier);
    claim.MarkerSeen(Other);   // the retained marker comes after the old probe
    EXPECT_EQ(claim.Tick(T0 + seconds(1)), Step::None) << "still looking";
    // Only this connection's own probe ends the look; with Other seen, it then waits out the grace
    // rather than holding.
    claim.PayloadOnProbe(claim.ProbePayload());
    EXPECT_EQ(claim.Tick(T0 + seconds(1)), Step::None) << "waiting on the other reader's marker";
    EXPECT_FALSE(claim.Held());
}

TEST(ClaimNonce, NamesTheHostAndTheProcessAndDiffersEachTime)
{
    const std::string a = MakeClaimNonce();
    EXPECT_NE(a, MakeClaimNonce());
    // The process id appears between colons, so the nonce carries it as a field of its own.
    EXPECT_NE(a.find(":" + std::to_string(::getpid()) + ":"), std::string::npos) << a;
}
} // namespace
