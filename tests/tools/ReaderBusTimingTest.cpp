// Time on a bus of modules: a round's length at a line speed, the time-outs that let a silent
// module cost little, and the line that says a round does not fit the interval.
#include "reader/BusTiming.h"

#include <gtest/gtest.h>

using namespace std::chrono;

namespace {
TEST(BusTiming, ARoundIsItsExchangesOnTheLineWithTurnaroundAndSilence)
{
    // 8 + 25 bytes of 10 bits at 9600 baud: 34.375 ms; 5 ms turnaround; 3.5 characters 3.646 ms.
    EXPECT_EQ(RoundTime(1, 9600), nanoseconds(34375000 + 5000000 + 3645833));
    EXPECT_EQ(RoundTime(8, 9600), 8 * nanoseconds(34375000 + 5000000 + 3645833));
    BusTiming quick;
    quick.moduleTurnaround = microseconds(0);
    // Above 19200 baud the silence is a fixed 1.75 ms.
    EXPECT_EQ(RoundTime(2, 115200, quick), 2 * nanoseconds(2864583 + 1750000));
}

struct TimeoutCase {
    uint32_t baud;
    int perByteMs;
    int constantMs;
    int headerMs;   // what a module that is not there costs
};

void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.baud << " baud"; }

class BusTimeouts : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(BusTimeouts, LetASilentModuleCostItsRequestAndAReplyHeaderWithTheAllowance)
{
    const TimeoutCase& c = GetParam();
    const PortTimeouts t = BusReplyTimeouts(c.baud);
    EXPECT_EQ(t.readTotalPerByte, milliseconds(c.perByteMs));
    EXPECT_EQ(t.readTotalConstant, milliseconds(c.constantMs));
    EXPECT_EQ(t.readTotalConstant + 2 * t.readTotalPerByte, milliseconds(c.headerMs));
    EXPECT_EQ(t.readInterval, PortTimeouts{}.readInterval) << "a reply's end is still told by silence";
}

INSTANTIATE_TEST_SUITE_P(Speeds, BusTimeouts,
                         ::testing::Values(TimeoutCase{1200, 10, 97, 117}, TimeoutCase{9600, 3, 39, 45},
                                           TimeoutCase{115200, 2, 31, 35}));

TEST(BusTiming, SaysOnceWhenARoundDoesNotFitTheInterval)
{
    // 8 * 43.02 ms = 344.2 ms, rounded up.
    EXPECT_EQ(RoundTooLongLine(8, 9600, milliseconds(200)),
              "vevozi-read: 8 modules take 345 ms a round at 9600 baud, more than the interval of 200 ms: "
              "reading them back to back (the shortest interval that fits is 345 ms)");
    EXPECT_EQ(RoundTooLongLine(8, 9600, milliseconds(345)), "");
    EXPECT_EQ(RoundTooLongLine(1, 9600, milliseconds(44)), "");
    EXPECT_EQ(RoundTooLongLine(1, 9600, milliseconds(43)),
              "vevozi-read: 1 module takes 44 ms a round at 9600 baud, more than the interval of 43 ms: "
              "reading it back to back (the shortest interval that fits is 44 ms)");
}
} // namespace
