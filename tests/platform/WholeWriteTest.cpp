// Writing a line whole on a hostile day: a full disk under a file that holds older lines,
// another process appending to the same file, a descriptor that writes before the file's end,
// /dev/full, a pipe nobody reads when a stop comes; and what a writer's first line follows.
#include "platform/AppendPoint.h"
#include "platform/WakeEvent.h"
#include "platform/WholeWrite.h"
#include "tests/support/BlockedPipe.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TinyFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono;

namespace {
constexpr std::size_t DiskBytes = 8192;
const std::string Older = "{\"older\":\"line\"}\n";
const std::string Other = "{\"other\":1}\n";
const std::string Row = "{\"time\":\"2026-05-01T10:34:56.000Z\",\"voltage_v\":230.1,\"current_a\":4.549}\n";

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file's text against what it should hold, shown by size and end: the older lines are many.
void ExpectHolds(const std::string& path, const std::string& expected)
{
    const std::string text = Slurp(path);
    const auto end = [](const std::string& t) { return t.substr(t.size() - std::min<std::size_t>(t.size(), 120)); };
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_EQ(end(text), end(expected));
    EXPECT_TRUE(text == expected) << "differs before its last 120 bytes";
}

UniqueFd OpenForAppending(const std::string& path)
{
    return UniqueFd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));   // as the shell's >>
}

// Another process appends `line` to `path`, as a second logger on the same file would.
void AppendFromAnotherProcess(const std::string& path, const std::string& line)
{
    const ProcessResult run = RunTool({"/bin/sh", "-c", "printf '%s' \"$1\" >> \"$0\"", path, line}, {}, seconds(10));
    ASSERT_EQ(run.exitCode, 0) << run.err;
}

struct DescriptorCase {
    const char* name;
    bool append;   // O_APPEND (>>), or a plain descriptor placed at the end
};

void PrintTo(const DescriptorCase& c, std::ostream* os) { *os << c.name; }

class FullDisk : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(FullDisk, AFailedRowTakesBackOnlyItsOwnBytes)
{
    const TinyFileSystem disk(DiskBytes);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const std::string path = disk / "log.jsonl";
    const std::string older = disk.Fill("log.jsonl", Older, 10);   // 10 bytes of the row fit
    const UniqueFd out = GetParam().append ? OpenForAppending(path) : UniqueFd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(out.Valid());
    if (!GetParam().append) {
        ASSERT_GE(::lseek(out.Get(), 0, SEEK_END), 0);
    }

    const WholeWrite failed = WriteWhole(out.Get(), Row);
    EXPECT_EQ(failed.end, WholeWrite::End::Failed);
    EXPECT_EQ(failed.errnoValue, ENOSPC);
    EXPECT_EQ(failed.leftBehind, 0u);
    EXPECT_EQ(failed.Reason(), std::strerror(ENOSPC));
    ExpectHolds(path, older);
    if (!GetParam().append) {
        EXPECT_EQ(::lseek(out.Get(), 0, SEEK_CUR), static_cast<off_t>(older.size())) << "no hole before the next row";
    }
}

INSTANTIATE_TEST_SUITE_P(Descriptors, FullDisk,
                         ::testing::Values(DescriptorCase{"Appending", true}, DescriptorCase{"AtTheEnd", false}),
                         [](const ::testing::TestParamInfo<DescriptorCase>& p) { return std::string(p.param.name); });

TEST(FullDiskShared, AnotherProcesssLinesSinceOurLastRowStay)
{
    const TinyFileSystem disk(DiskBytes);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const std::string path = disk / "log.jsonl";
    // Room for a row and the other process's line, and 10 bytes of the next row.
    const std::string older = disk.Fill("log.jsonl", Older, Row.size() + Other.size() + 10);
    const UniqueFd out = OpenForAppending(path);
    ASSERT_TRUE(out.Valid());

    EXPECT_EQ(WriteWhole(out.Get(), Row).end, WholeWrite::End::Written);
    AppendFromAnotherProcess(path, Other);   // after our last row, before the next
    const WholeWrite failed = WriteWhole(out.Get(), Row);
    EXPECT_EQ(failed.end, WholeWrite::End::Failed);
    EXPECT_EQ(failed.errnoValue, ENOSPC);
    EXPECT_EQ(failed.leftBehind, 0u);
    ExpectHolds(path, older + Row + Other);   // the older lines, our row and the other's line, whole
}

TEST(WholeWrite, ARowThatGoesAnywhereButTheEndStaysAndSaysSo)
{
    // A descriptor that writes over the file's start (1<>), stopped by a file size limit
    // half-way through the row: its bytes are not the file's new end, so nothing is cut off.
    TempDirectory dir;
    const std::string path = dir / "log";
    const std::string older(100, 'o');
    { std::ofstream(path, std::ios::binary) << older; }
    const UniqueFd out(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(out.Valid());
    ASSERT_EQ(::lseek(out.Get(), 60, SEEK_SET), 60);
    const std::string row(80, 'r');   // 60 + 80 crosses the limit at 120

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limit = before;
    limit.rlim_cur = 120;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const WholeWrite result = WriteWhole(out.Get(), row);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(result.end, WholeWrite::End::Failed);
    EXPECT_EQ(result.errnoValue, EFBIG);
    EXPECT_EQ(result.leftBehind, 60u);
    EXPECT_EQ(result.Reason(), std::string(std::strerror(EFBIG)) +
                                   "; the first 60 bytes of the line stay in the file (not certainly its last "
                                   "bytes, so not taken back)");
    ExpectHolds(path, older.substr(0, 60) + row.substr(0, 60));   // not cut back to where the row began
}

TEST(WholeWrite, DevFullIsAFullDisk)
{
    const UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full.Valid());
    const WholeWrite result = WriteWhole(full.Get(), Row);
    EXPECT_EQ(result.end, WholeWrite::End::Failed);
    EXPECT_EQ(result.errnoValue, ENOSPC);
    EXPECT_EQ(result.leftBehind, 0u);
}

TEST(WholeWrite, AClosedPipeIsEpipe)
{
    std::signal(SIGPIPE, SIG_IGN);
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ::close(fds[0]);
    const UniqueFd out(fds[1]);
    const WholeWrite result = WriteWhole(out.Get(), Row, -1);
    EXPECT_EQ(result.end, WholeWrite::End::Failed);
    EXPECT_EQ(result.errnoValue, EPIPE);
}

class StopWhileBlocked : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pipe.Full());
        ASSERT_TRUE(stop.Open());
    }
    BlockedPipe pipe;
    WakeEvent stop;
};

TEST_F(StopWhileBlocked, AStopThatCameBeforeEndsTheWriteAtOnce)
{
    stop.Notify();
    const WholeWrite result = WriteWhole(pipe.WriteEnd(), Row, stop.Fd());
    EXPECT_EQ(result.end, WholeWrite::End::Stopped);
    EXPECT_EQ(result.leftBehind, 0u);
}

TEST_F(StopWhileBlocked, AStopEndsAWriteThatWaits)
{
    std::atomic<bool> ended{false};
    WholeWrite result;
    std::thread writer([&] {
        result = WriteWhole(pipe.WriteEnd(), Row, stop.Fd());
        ended = true;
    });
    stop.Notify();
    writer.join();   // a write that did not see the stop would never come back
    EXPECT_TRUE(ended);
    EXPECT_EQ(result.end, WholeWrite::End::Stopped);
}

TEST(WholeWrite, AfterAStopAnOutputWithRoomStillTakesTheLine)
{
    WakeEvent stop;
    ASSERT_TRUE(stop.Open());
    stop.Notify();
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const UniqueFd in(fds[0]);
    const UniqueFd out(fds[1]);
    // The summary line at the end of a stopped run, longer than a pipe takes at once.
    const std::string text(3 * PIPE_BUF / 2, 's');
    std::thread reader([&] {
        std::string got(text.size(), '\0');
        std::size_t done = 0;
        while (done < got.size()) {
            const ssize_t n = ::read(in.Get(), got.data() + done, got.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        EXPECT_EQ(got, text);
    });
    const WholeWrite result = WriteWhole(out.Get(), text, stop.Fd());
    reader.join();
    EXPECT_EQ(result.end, WholeWrite::End::Written);
}

struct PointCase {
    const char* name;
    const char* held;     // what the file holds
    int flags;            // how the writer opened it
    AppendPoint point;
    const char* lead;     // what goes first, for a CSV with header "h\n"
};

void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }

class FirstLine : public ::testing::TestWithParam<PointCase> {};

TEST_P(FirstLine, FollowsWhatTheFileHolds)
{
    TempDirectory dir;
    const std::string path = dir / "file";
    { std::ofstream(path, std::ios::binary) << GetParam().held; }
    const UniqueFd fd(::open(path.c_str(), GetParam().flags | O_CLOEXEC));
    ASSERT_TRUE(fd.Valid());
    EXPECT_EQ(AppendPointOf(fd.Get()), GetParam().point);
    EXPECT_EQ(LeadIn(AppendPointOf(fd.Get()), "h\n"), GetParam().lead);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FirstLine,
    ::testing::Values(PointCase{"Empty", "", O_WRONLY | O_APPEND, AppendPoint::Start, "h\n"},
                      PointCase{"Emptied", "h\nrow\n", O_WRONLY | O_TRUNC, AppendPoint::Start, "h\n"},
                      PointCase{"WholeLines", "h\nrow\n", O_WRONLY | O_APPEND, AppendPoint::AfterWholeLines, ""},
                      PointCase{"CutShort", "h\nro", O_WRONLY | O_APPEND, AppendPoint::MidLine, "\n"},
                      PointCase{"ReadWriteCutShort", "h\nro", O_RDWR | O_APPEND, AppendPoint::MidLine, "\n"},
                      PointCase{"WritingFromTheStart", "h\nrow\n", O_WRONLY, AppendPoint::Start, "h\n"}),
    [](const ::testing::TestParamInfo<PointCase>& p) { return std::string(p.param.name); });

TEST(FirstLine, APipeStartsAfresh)
{
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const UniqueFd in(fds[0]);
    const UniqueFd out(fds[1]);
    EXPECT_EQ(AppendPointOf(out.Get()), AppendPoint::Start);
}
} // namespace
