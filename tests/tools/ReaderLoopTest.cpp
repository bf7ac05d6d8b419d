// The reading run's parts: the slot schedule, the run statistics, the output stream, and the run
// itself with sinks of its own, as another output (a broker) plugs into it.
#include "tests/tools/HostLineFixture.h"
#include "reader/OutputStream.h"
#include "reader/ReadingRun.h"
#include "reader/RunStatistics.h"
#include "reader/SlotSchedule.h"
#include "platform/UniqueFd.h"

#include <csignal>
#include <optional>
#include <cstdlib>
#include <thread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace std::chrono;
using Clock = steady_clock;

namespace {
// A fixed base an hour past the clock's zero, so every time in these tests is an exact offset from
// it and none depends on the real clock.
const Clock::time_point T0 = Clock::time_point{} + hours(1);

// One schedule run: each read end, in ms from T0, is handed to Advance in turn and must give the
// matching start; skipped is the schedule's total of passed-over slots after all of them.
struct ScheduleCase {
    const char* name;
    std::vector<int> readEndsMs;   // when each read ended, from the first slot's start
    std::vector<int> nextStartsMs; // where each following read starts
    uint64_t skipped;
};

void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }

class Schedule : public ::testing::TestWithParam<ScheduleCase> {};

// Runs the case's reads on a schedule of 100 ms slots at `pace`.
void ExpectStarts(const ScheduleCase& c, SlotSchedule::Pace pace)
{
    // The first slot starts at T0, so slots begin at 0, 100, 200 ms and so on.
    SlotSchedule schedule(T0, milliseconds(100), pace);
    EXPECT_EQ(schedule.SlotStart(), T0);
    std::vector<int> starts;
    // Each start is turned back into whole ms from T0 so it can be compared with the case's
    // numbers.
    for (int end : c.readEndsMs)
        starts.push_back(static_cast<int>(
            duration_cast<milliseconds>(schedule.Advance(T0 + milliseconds(end)) - T0).count()));
    EXPECT_EQ(starts, c.nextStartsMs);
    EXPECT_EQ(schedule.Skipped(), c.skipped);
}

TEST_P(Schedule, StartsEachReadAtTheNextFreeSlot)
{
    ExpectStarts(GetParam(), SlotSchedule::Pace::FixedSlots);
}

// With fixed slots a read ending inside a slot waits for the next slot's start. In
// OverrunTakesTheNextFreeSlot the read ending at 350 has passed the slots at 200 and 300, so it
// starts at 400 and two are skipped. In LongStallSkipsManySlots the slots at 100 through 100000
// (1000 of them) have all begun by 100050, so the next start is 100100.
INSTANTIATE_TEST_SUITE_P(
    Reads, Schedule,
    ::testing::Values(
        ScheduleCase{"OnTime", {30, 135, 230}, {100, 200, 300}, 0},
        // Woken late, the next read still starts on its own slot: nothing carries over.
        ScheduleCase{"LateWakeUpDoesNotShiftTheSlots", {30, 190, 230}, {100, 200, 300}, 0},
        ScheduleCase{"OverrunTakesTheNextFreeSlot", {30, 350, 430}, {100, 400, 500}, 2},
        ScheduleCase{"EndingOnASlotsStartTakesIt", {30, 200}, {100, 200}, 0},
        ScheduleCase{"EndingJustAfterASlotsStartSkipsIt", {30, 201}, {100, 300}, 1},
        ScheduleCase{"LongStallSkipsManySlots", {100050}, {100100}, 1000}),
    [](const ::testing::TestParamInfo<ScheduleCase>& p) { return std::string(p.param.name); });

class BackToBackSchedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(BackToBackSchedule, FollowsARoundThatRanOverAtOnce)
{
    ExpectStarts(GetParam(), SlotSchedule::Pace::BackToBack);
}

// Back to back, an overrunning round starts the next one at its own end and the grid restarts
// there. In OneRoundTooLong the end at 350 starts a round at once, and later rounds fall at 450
// and 550, a period apart from it; nothing counts as skipped.
INSTANTIATE_TEST_SUITE_P(
    Rounds, BackToBackSchedule,
    ::testing::Values(
        // Rounds within the period keep the slots, as they would without the pace.
        ScheduleCase{"OnTime", {30, 135, 230}, {100, 200, 300}, 0},
        // Every round longer than the period: each follows the one before at once, no burst.
        ScheduleCase{"EveryRoundTooLong", {130, 260, 390}, {130, 260, 390}, 0},
        // A round that ran over, then short ones: a period after the late one's start.
        ScheduleCase{"OneRoundTooLong", {30, 350, 380, 470}, {100, 350, 450, 550}, 0},
        ScheduleCase{"EndingOnASlotsStartTakesIt", {30, 200}, {100, 200}, 0}),
    [](const ::testing::TestParamInfo<ScheduleCase>& p) { return std::string(p.param.name); });

// 36000 starts 100 ms apart add up to exactly one hour, because each 37 ms read ends before its
// next slot and Advance returns that slot's start rather than the end plus a period.
TEST(Schedule, KeepsTheMeanPeriodOverAnHourOfSlowReads)
{
    // 36000 reads of 37 ms every 100 ms: a pause after each read would drift by 37 %.
    SlotSchedule schedule(T0, milliseconds(100));
    Clock::time_point start = T0;
    for (int i = 0; i < 36000; ++i)
        start = schedule.Advance(start + milliseconds(37));
    EXPECT_EQ(start - T0, hours(1));
    EXPECT_EQ(schedule.Skipped(), 0u);
}

// One statistics run built from a string of letters, with the figures it must give at its end.
struct StatisticsCase {
    const char* name;
    const char* reads;      // one letter a slot, 100 ms apart: A answered, F failed
    int endMs;              // when the run ended
    uint64_t answered;
    uint64_t failed;
    milliseconds longestOutage;
    unsigned failedInARow;  // at the end
};

void PrintTo(const StatisticsCase& c, std::ostream* os) { *os << c.name; }

class Statistics : public ::testing::TestWithParam<StatisticsCase> {};

TEST_P(Statistics, CountsReadsAndTheLongestOutage)
{
    const StatisticsCase& c = GetParam();
    ModuleStatistics stats;
    // Walks the string up to its terminating NUL; read i is recorded at i × 100 ms.
    for (int i = 0; c.reads[i] != '\0'; ++i)
        stats.Record(c.reads[i] == 'A', T0 + milliseconds(100 * i));
    // Finish closes an outage still open at the end: in OutageUntilTheEnd ("AAFF", end 450) the
    // outage runs from the failure at 200 to 450, giving 250 ms.
    stats.Finish(T0 + milliseconds(c.endMs));
    EXPECT_EQ(stats.Answered(), c.answered);
    EXPECT_EQ(stats.Failed(), c.failed);
    EXPECT_EQ(stats.Reads(), c.answered + c.failed);
    EXPECT_EQ(stats.LongestOutage(), c.longestOutage);
    EXPECT_EQ(stats.FailedInARow(), c.failedInARow);
}

// An outage runs from the first failed read's time to the next answered read's time. In
// LongerOfTwoOutages the failures at 100 and at 300 to 500 give 100 ms and 300 ms (300 to 600),
// and the longer one is kept.
INSTANTIATE_TEST_SUITE_P(
    Runs, Statistics,
    ::testing::Values(StatisticsCase{"AllAnswered", "AAAA", 400, 4, 0, milliseconds(0), 0},
                      // From the first failed read's start to the next answered read's start.
                      StatisticsCase{"OneGlitch", "AAFAA", 500, 4, 1, milliseconds(100), 0},
                      StatisticsCase{"LongerOfTwoOutages", "AFAFFFAA", 800, 4, 4, milliseconds(300), 0},
                      StatisticsCase{"OutageUntilTheEnd", "AAFF", 450, 2, 2, milliseconds(250), 2},
                      StatisticsCase{"NothingAnswered", "FFF", 300, 0, 3, milliseconds(300), 3}),
    [](const ::testing::TestParamInfo<StatisticsCase>& p) { return std::string(p.param.name); });

// Reads 100 to 103 fail. Their outage runs from 100 × 650 = 65000 ms to 104 × 650 = 67600 ms,
// which is 2.6 s, and 4 of 1200 is 0.33 %, shown as 0.3 %. With no reads the loss shows as 0.0 %.
TEST(Statistics, SummaryNamesEveryFigure)
{
    RunStatistics stats;
    for (int i = 0; i < 1200; ++i)
        stats.Record(0, i < 100 || i >= 104, T0 + milliseconds(650 * i));
    stats.SetSkippedSlots(3);
    stats.Finish(T0 + minutes(20));
    EXPECT_EQ(stats.SummaryPart(),
              "1200 reads, 1196 answered, 4 failed (0.3 % loss), longest outage 2.6 s, 3 slots skipped");
    EXPECT_EQ(RunStatistics().SummaryPart(),
              "0 reads, 0 answered, 0 failed (0.0 % loss), longest outage 0.0 s, 0 slots skipped");
}

// Module 0 fails only at 200 ms and answers again at 300, so its outage is 100 ms. Module 1 fails
// from 50 ms until Finish at 500, which is 450 ms, shown as 0.5 s. The whole run has 10 reads with
// 6 failed.
TEST(Statistics, CountsEachModuleApartAndEndsOnlyWhenEveryModuleGaveUp)
{
    // Module 0 answers, module 1 never does: one round each 100 ms.
    RunStatistics stats(2);
    for (int round = 0; round < 5; ++round) {
        stats.Record(0, round != 2, T0 + milliseconds(100 * round));
        stats.Record(1, false, T0 + milliseconds(100 * round + 50));
    }
    stats.SetSkippedSlots(1);
    stats.Finish(T0 + milliseconds(500));
    EXPECT_EQ(stats.Module(0).Answered(), 4u);
    EXPECT_EQ(stats.Module(0).LongestOutage(), milliseconds(100));
    EXPECT_EQ(stats.Module(1).Failed(), 5u);
    EXPECT_EQ(stats.Module(1).FailedInARow(), 5u);
    EXPECT_EQ(stats.Module(1).LongestOutage(), milliseconds(450));
    EXPECT_EQ(stats.Reads(), 10u);
    EXPECT_EQ(stats.Failed(), 6u);
    EXPECT_FALSE(stats.EveryModuleFailedInARow(1)) << "module 0 answered last";
    // This read is recorded after Finish. It gives module 0 one failure in a row, so every module
    // now has at least 1; module 0 has only 1, so the test for 2 fails.
    stats.Record(0, false, T0 + milliseconds(500));
    EXPECT_TRUE(stats.EveryModuleFailedInARow(1));
    EXPECT_FALSE(stats.EveryModuleFailedInARow(2));
    // 7 of 11 is 63.6 %. The summary for more than one module names the module count, has no
    // longest outage, and writes "slot" in the singular for one.
    EXPECT_EQ(stats.SummaryPart(), "11 reads of 2 modules, 4 answered, 7 failed (63.6 % loss), 1 slot skipped");
    EXPECT_EQ(stats.Module(1).SummaryPart(), "5 reads, 0 answered, 5 failed (100.0 % loss), longest outage 0.5 s");
}

// A pipe whose ends close with their UniqueFds; if pipe2 fails, both members stay
// default-constructed.
struct Pipe {
    Pipe()
    {
        int fds[2] = {-1, -1};
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = UniqueFd(fds[0]);
            write = UniqueFd(fds[1]);
        }
    }
    UniqueFd read;
    UniqueFd write;
};

// 3000 bytes is less than a Linux pipe's default buffer, so the write completes with no one
// reading, and a single read of up to 4000 bytes returns all 3000.
TEST(OutputStream, WritesARowWhole)
{
    Pipe pipe;
    OutputStream out(pipe.write.Get(), "standard output");
    const std::string row(3000, 'x');
    EXPECT_EQ(out.Write(row).status, SinkStatus::Taken);
    std::string got(4000, '\0');
    EXPECT_EQ(::read(pipe.read.Get(), got.data(), got.size()), 3000);
}

// With SIGPIPE ignored, writing to a pipe whose read end is closed fails with EPIPE instead of
// ending the process. The stream reports that as OutputClosed with no error text.
TEST(OutputStream, ClosedPipeIsNoFailure)
{
    std::signal(SIGPIPE, SIG_IGN);   // as the reader does
    Pipe pipe;
    pipe.read.Reset();
    OutputStream out(pipe.write.Get(), "standard output");
    const SinkResult result = out.Write("row\n");
    EXPECT_EQ(result.status, SinkStatus::OutputClosed);
    EXPECT_EQ(result.error, "");
}

// Every write to /dev/full fails with ENOSPC; the error names the stream as given to the
// constructor and gives the system's text for the errno.
TEST(OutputStream, FullDeviceFailsWithTheReason)
{
    const UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full.Valid());
    OutputStream out(full.Get(), "standard output");
    const SinkResult result = out.Write("row\n");
    EXPECT_EQ(result.status, SinkStatus::OutputFailed);
    EXPECT_EQ(result.error, "cannot write to standard output: No space left on device");
}
// An output that keeps what it was handed and can give out after some readings.
class RecordingSink final : public ReadingSink {
public:
    // closeAfter 0 means the sink never gives out.
    explicit RecordingSink(std::size_t closeAfter = 0) : closeAfter_(closeAfter) {}

    SinkResult Begin() override
    {
        began = true;
        return {};
    }
    SinkResult Take(const Reading& reading) override
    {
        readings.push_back(reading);
        // The reading that reaches closeAfter is still kept, and OutputClosed is returned for it.
        if (closeAfter_ != 0 && readings.size() >= closeAfter_)
            return {SinkStatus::OutputClosed, {}};
        return {};
    }
    void End() override { ended = true; }
    std::string SummaryPart() const override { return std::to_string(readings.size()) + " published"; }

    bool began = false;
    bool ended = false;
    std::vector<Reading> readings;

private:
    std::size_t closeAfter_;
};

class Run : public HostLineFixture {
protected:
    static constexpr uint8_t Port = 9;

    // The fixture's host is released, and a MeterLine is opened on the simulator's device at 9600
    // baud as port 9; every test in this fixture runs on that line.
    void SetUp() override
    {
        HostLineFixture::SetUp();
        host.reset();
        line.emplace(modbus, PortName{Port, sim.DevicePath()}, 9600);
        ASSERT_TRUE(line->Open());
    }

    ReadingRun MakeRun(std::vector<ReadingSink*> sinks)
    {
        // Sleeps until the given time and always returns false.
        const auto waitUntil = [](Clock::time_point until) {
            std::this_thread::sleep_until(until);   // the slot's start, not a synchronisation
            return false;
        };
        // Each text the run reports is collected in reports, so the tests can check what it said
        // about failed reads.
        return ReadingRun(*line, {}, std::move(sinks), waitUntil,
                          [this](const std::string& text) { reports.push_back(text); });
    }

    CModBusRtu modbus;
    std::optional<MeterLine> line;   // once the module has its link
    std::vector<std::string> reports;
};

TEST_F(Run, HandsEveryReadingToEverySinkAndEachAddsToTheSummary)
{
    // Only the first reply has a bad CRC, so read 0 fails and reads 1 and 2 answer.
    sim.SetFault(Fault{FaultKind::BadCrc, 0, std::nullopt, 1u});
    RecordingSink first;
    RecordingSink second;
    ReadingRun run = MakeRun({&first, &second});
    // Three reads, 20 ms apart, with no limit on failures.
    const RunOutcome outcome = run.Run(RunLimits{3, milliseconds(20), NoFailureLimit});
    EXPECT_EQ(outcome.end, RunEnd::CountReached);
    ASSERT_EQ(first.readings.size(), 3u);
    EXPECT_EQ(second.readings.size(), 3u);
    EXPECT_FALSE(first.readings[0].values.has_value());
    EXPECT_EQ(first.readings[0].error, "CRC mismatch");
    EXPECT_EQ(first.readings[1].values->voltage, ScriptedValues().voltage);
    EXPECT_TRUE(first.began && first.ended && second.ended);
    EXPECT_EQ(run.SummaryLine().rfind("vevozi-read: 3 reads, 2 answered, 1 failed (33.3 % loss), ", 0), 0u);
    // The last 26 characters are the two sinks' SummaryParts, ", 3 published" twice, added in the
    // order the sinks were given.
    EXPECT_EQ(run.SummaryLine().substr(run.SummaryLine().size() - 26), ", 3 published, 3 published");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(": Failed to read! CRC mismatch"), std::string::npos) << reports[0];
}

// The first sink refuses at its second reading. The second sink never gets that reading, and no
// third request reaches the simulator, yet End is called on both.
TEST_F(Run, EndsWhenAnOutputGoesAwayAndStillEndsEverySink)
{
    RecordingSink closing(2);
    RecordingSink other;
    ReadingRun run = MakeRun({&closing, &other});
    const RunOutcome outcome = run.Run(RunLimits{UnlimitedSlots, milliseconds(20), NoFailureLimit});
    EXPECT_EQ(outcome.end, RunEnd::OutputClosed);
    EXPECT_EQ(closing.readings.size(), 2u);
    EXPECT_EQ(other.readings.size(), 1u) << "the reading the output refused goes no further";
    EXPECT_TRUE(closing.ended && other.ended);
    EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 2u);
}
} // namespace
