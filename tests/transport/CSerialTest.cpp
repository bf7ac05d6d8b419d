#include "transport/CSerial.h"
#include "tests/support/LineWatch.h"
#include "tests/support/PortOnPty.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TimedRead.h"
#include "tests/support/WaitUntil.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono;
using Bytes = std::vector<uint8_t>;

namespace {

// The bytes in a terminal's input queue.
int BytesWaiting(int fd)
{
    int bytes = -1;
    return ::ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : -1;
}

// Whether a thread of this process is blocked in poll() now, from the system call the kernel
// shows for it.
bool InPoll(pid_t tid)
{
    std::ifstream current("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    current >> number;
    return number == SYS_poll || number == SYS_ppoll;
}

class SerialOverPty : public PortOnPty<> {
protected:
    milliseconds TimedRead(unsigned count, Bytes& out, bool& ok) { return ::TimedRead(port, count, out, ok); }
};
} // namespace

TEST(CSerialOpen, MissingDeviceFailsInOpenAndStaysClosed)
{
    CSerial port;
    port.SetDevicePath("/dev/does-not-exist-vevozi");
    EXPECT_FALSE(port.Open());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.LastError(),
              "'open' failed with the following error: No such file or directory");
}

TEST(CSerialOpen, UnsupportedBaudRateFailsInTcsetattr)
{
    PtyPair pty;
    CSerial port;
    port.SetDevicePath(pty.SlavePath());
    port.SetBaudRate(12345);
    EXPECT_FALSE(port.Open());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.LastError(), "'tcsetattr' failed with the following error: Invalid argument");
}

TEST_F(SerialOverPty, PortHeldByAnotherProgramFailsItsLock)
{
    port.Close();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        CSerial holder;
        holder.SetDevicePath(pty.SlavePath());
        holder.SetBaudRate(9600);
        const char state = holder.Open() ? 'y' : 'n';
        (void)!::write(ready[1], &state, 1);
        ::sleep(2);  // holds the port while the parent tries
        holder.Close();
        ::_exit(0);
    }
    char state = 0;
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    ASSERT_EQ(state, 'y');
    EXPECT_FALSE(port.Open());
    EXPECT_EQ(port.LastError(), "'flock' failed with the following error: Device or resource busy");
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(port.Open()) << "free again once the other program is gone: " << port.LastError();
    ::close(ready[0]);
    ::close(ready[1]);
}

// Another program holding the port in exclusive mode, with or without the lock that we take.
struct ExclusiveHolder {
    const char* name;
    bool takesLock;
    const char* refusal;
};

void PrintTo(const ExclusiveHolder& holder, std::ostream* out)
{
    *out << holder.name;
}

class PortHeldExclusively : public SerialOverPty, public ::testing::WithParamInterface<ExclusiveHolder> {
protected:
    static bool IsExclusive(int fd)
    {
        int exclusive = 0;
        return ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
    }
};

TEST_P(PortHeldExclusively, OurOpenIsRefusedAndLeavesTheHolderAsItWas)
{
    port.Close();
    const int holder = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(holder, &before), 0);
    ASSERT_EQ(::ioctl(holder, TIOCEXCL), 0);
    if (GetParam().takesLock) {
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    }

    // Root's open passes exclusive mode; the port refuses all the same.
    EXPECT_FALSE(port.Open());
    EXPECT_EQ(port.LastFailure().kind, PortErrorKind::Busy);
    EXPECT_EQ(port.LastError(), GetParam().refusal);
    port.Close();
    EXPECT_TRUE(IsExclusive(holder)) << "the other program's exclusive mode is not ours to clear";
    termios after{};
    ASSERT_EQ(::tcgetattr(holder, &after), 0);
    EXPECT_TRUE(SameLineSettings(after, before));
    ::close(holder);
}

INSTANTIATE_TEST_SUITE_P(SerialOverPty, PortHeldExclusively,
                         ::testing::Values(ExclusiveHolder{"ExclusiveAndLocked", true,
                                                           "'flock' failed with the following error: Device or resource busy"},
                                           ExclusiveHolder{"ExclusiveOnly", false,
                                                           "'open' failed with the following error: Device or resource busy"}),
                         [](const ::testing::TestParamInfo<ExclusiveHolder>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(SerialOverPty, OpenOnAnOpenPortReopensIt)
{
    EXPECT_TRUE(port.Open());
    EXPECT_TRUE(port.IsOpen());
}

TEST_F(SerialOverPty, LineIsRaw8N1WithoutFlowControlAtEachBaudRate)
{
    const std::vector<std::pair<int, speed_t>> rates = {
        {1200, B1200}, {2400, B2400}, {4800, B4800}, {9600, B9600},
        {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
    for (const auto& [baud, speed] : rates) {
        SCOPED_TRACE(baud);
        port.SetBaudRate(baud);
        ASSERT_TRUE(port.Open()) << port.LastError();
        termios tio{};
        ASSERT_EQ(::tcgetattr(pty.SlaveKeepAliveFd(), &tio), 0);
        EXPECT_EQ(::cfgetospeed(&tio), speed);
        EXPECT_EQ(::cfgetispeed(&tio), speed);
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
        EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    }
}

TEST_F(SerialOverPty, RawModePassesEveryByteUnchangedBothWays)
{
    const Bytes tricky{0x0D, 0x0A, 0x11, 0x13, 0x03, 0x04, 0x7F, 0xFF, 0x00, 0x1A};
    ASSERT_TRUE(port.Write(static_cast<unsigned>(tricky.size()), tricky.data()));
    EXPECT_EQ(pty.Receive(tricky.size(), milliseconds(500)), tricky);

    pty.Send(tricky);
    Bytes got;
    bool ok = false;
    TimedRead(static_cast<unsigned>(tricky.size()), got, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, tricky);
}

TEST_F(SerialOverPty, ShortReadReturnsTrueWithCountAndText)
{
    pty.Send({1, 2, 3});
    Bytes got;
    bool ok = false;
    const auto took = TimedRead(23, got, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(port.LastError(), "Only 3 byte<s> received, but 23 requested.");
    // The 20 ms interval clock ends the read soon after the last byte, not the total time-out.
    EXPECT_LT(took.count(), 400);
}

TEST_F(SerialOverPty, SilentLineEndsReadAfterTotalTimeout)
{
    Bytes got;
    bool ok = false;
    const auto took = TimedRead(2, got, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(got.empty());
    EXPECT_GE(took.count(), 1040);   // 1000 ms + 20 ms per requested byte
    EXPECT_LT(took.count(), 1400);
}

TEST_F(SerialOverPty, IntervalClockStartsAtFirstByte)
{
    // Bytes 300 ms apart: the first arrive after a wait longer than the interval, which must
    // not end the read; the gap after them does.
    std::thread far([&] {
        std::this_thread::sleep_for(milliseconds(300));
        pty.Send({0xAA, 0xBB});
        std::this_thread::sleep_for(milliseconds(300));
        pty.Send({0xCC});
    });
    Bytes got;
    bool ok = false;
    const auto took = TimedRead(3, got, ok);
    far.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, (Bytes{0xAA, 0xBB}));
    EXPECT_GE(took.count(), 290);
    EXPECT_LT(took.count(), 550);
}

namespace {
// One figure of a thread's I/O accounting ("syscr", "rchar", ...), as the kernel keeps it.
long IoFigure(const std::string& ioFile, const std::string& key)
{
    std::ifstream io(ioFile);
    for (std::string line; std::getline(io, line);)
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    return -1;
}

// Read system calls made so far by the calling thread.
long ReadCallsOfThisThread()
{
    return IoFigure("/proc/thread-self/io", "syscr");
}
} // namespace

TEST_F(SerialOverPty, ReplyTricklingInAtLineSpeedIsNotReadByteByByte)
{
    const Bytes reply = Bytes(23, 0x42);
    std::thread far([&] {
        // Byte i leaves i byte times (1042 us at 9600 baud) after the first: a late wake-up
        // delays one byte, not every byte after it.
        const auto start = steady_clock::now();
        for (std::size_t i = 0; i < reply.size(); ++i) {
            std::this_thread::sleep_until(start + microseconds(1042) * i);
            pty.Send({reply[i]});
        }
    });
    const long before = ReadCallsOfThisThread();
    Bytes got;
    bool ok = false;
    const auto took = TimedRead(23, got, ok);
    const long reads = ReadCallsOfThisThread() - before;
    far.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, reply);
    // The read ends with its last byte, not with its 1460 ms time-out; a busy machine may
    // hold up the far end for a while.
    EXPECT_LT(took.count(), 500);
    // A read for the first byte, one after each sleep (none longer than 20 ms) and one for the
    // last byte; a far end held up now and then costs a sleep more.
    EXPECT_LE(reads, 8) << "one read per byte would be 23";
}

namespace {
// Bytes that the thread `tid` of this process has read so far.
long BytesReadByThread(pid_t tid)
{
    return IoFigure("/proc/self/task/" + std::to_string(tid) + "/io", "rchar");
}

// Sends all of `reply` but its last byte, waits until the reading thread has taken them, then
// sends the last byte. Returns when the first part went out: no reader can have had it sooner.
steady_clock::time_point SendLastByteAfterTheRestWasRead(PtyPair& pty, const Bytes& reply, pid_t reader)
{
    const long readBefore = BytesReadByThread(reader);
    const auto sentAt = steady_clock::now();
    pty.Send(Bytes(reply.begin(), reply.end() - 1));
    const auto giveUpAt = sentAt + seconds(5);
    const long wanted = readBefore + static_cast<long>(reply.size()) - 1;
    while (BytesReadByThread(reader) < wanted && steady_clock::now() < giveUpAt)
        std::this_thread::sleep_for(microseconds(100));
    pty.Send({reply.back()});
    return sentAt;
}
} // namespace

TEST_F(SerialOverPty, ReadEndsWhenTheLastByteArrivesNotALineTimeLater)
{
    // At 1200 baud a byte takes 8.3 ms on the line. A read that sleeps through the last
    // byte's line time after taking the rest cannot end sooner than that after the rest was
    // sent; one that waits for the last byte with the poll ends as it lands. The median of a
    // few replies keeps one late wake-up on a busy machine from deciding.
    constexpr auto LineTimeOfAByte = microseconds(8333);
    constexpr std::size_t Replies = 5;
    constexpr int Attempts = 15;
    port.SetBaudRate(1200);
    ASSERT_TRUE(port.Open()) << port.LastError();
    const Bytes reply{0xF8, 0x04, 0x02, 0x08, 0xFC, 0x11, 0x22, 0x33};
    const pid_t reader = ::gettid();
    std::vector<steady_clock::duration> ends;
    for (int attempt = 0; attempt < Attempts && ends.size() < Replies; ++attempt) {
        steady_clock::time_point restSentAt;
        std::thread far([&] { restSentAt = SendLastByteAfterTheRestWasRead(pty, reply, reader); });
        Bytes got;
        bool ok = false;
        TimedRead(static_cast<unsigned>(reply.size()), got, ok);
        const auto endedAt = steady_clock::now();
        far.join();
        ASSERT_TRUE(ok);
        if (got.size() + 1 == reply.size()) {
            // The far end was held up past the 20 ms interval, which ended the read; its last
            // byte is on its way: take it, and try again.
            TimedRead(1, got, ok);
            continue;
        }
        ASSERT_EQ(got, reply);
        ends.push_back(endedAt - restSentAt);
    }
    ASSERT_EQ(ends.size(), Replies) << "the far end was held up too often";
    std::nth_element(ends.begin(), ends.begin() + Replies / 2, ends.end());
    EXPECT_LT(duration_cast<microseconds>(ends[Replies / 2]).count(), LineTimeOfAByte.count())
        << "median microseconds from sending all but the last byte to the end of the read";
}

namespace {
constexpr int PollRefused = ENOTRECOVERABLE;   // an errno nothing else here gives

// From here on, poll() and ppoll() in this process fail with PollRefused. Irreversible:
// for a child process only.
bool RefusePolling()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_poll, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ppoll, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | PollRefused),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// What the child reports through its exit code.
enum ChildResult { Wrote = 0, FilterMissing = 1, PollStillWorks = 2, WriteFailed = 3 };
} // namespace

TEST_F(SerialOverPty, WriteTheLineTakesAtOnceMakesNoPoll)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the poll filter is written for x86-64";
#endif
    const Bytes request{0xF8, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x64, 0x64};
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!RefusePolling())
            ::_exit(FilterMissing);
        pollfd p{pty.SlaveKeepAliveFd(), POLLOUT, 0};
        if (::poll(&p, 1, 0) != -1 || errno != PollRefused)
            ::_exit(PollStillWorks);
        ::_exit(port.Write(static_cast<unsigned>(request.size()), request.data()) ? Wrote : WriteFailed);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), FilterMissing) << "seccomp refused the filter";
    ASSERT_NE(WEXITSTATUS(status), PollStillWorks) << "the filter let poll() through";
    EXPECT_EQ(WEXITSTATUS(status), Wrote) << "the write polled (or failed)";
    EXPECT_EQ(pty.Receive(request.size(), milliseconds(2000)), request);
}

TEST_F(SerialOverPty, TransfersAreCutTo1024Bytes)
{
    pty.Send(Bytes(1500, 0x55));
    Bytes got;
    bool ok = false;
    TimedRead(2000, got, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(got.size(), 1024u);

    pty.Send(Bytes(10, 0x66));  // the rest of the 1500 plus these are still queued
    TimedRead(2000, got, ok);
    EXPECT_EQ(port.LastError(), "Only 486 byte<s> received, but 1024 requested.");
}

TEST_F(SerialOverPty, ClosedPortFailsTransfersAndCloseIsHarmlessTwice)
{
    port.Close();
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    uint8_t byte = 0;
    unsigned got = 7;
    EXPECT_FALSE(port.Read(1, &byte, got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(port.LastError(), "'read' failed with the following error: Bad file descriptor");
    EXPECT_FALSE(port.Write(1, &byte));
    EXPECT_EQ(port.LastError(), "'write' failed with the following error: Bad file descriptor");
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialOverPty, FailedWriteLeavesCleanQueuesForTheNextRead)
{
    pty.Send({0xDE, 0xAD});                 // stale bytes waiting in the input queue
    ASSERT_TRUE(WaitUntil([&] { return BytesWaiting(pty.SlaveKeepAliveFd()) == 2; }, seconds(10)));
    ASSERT_EQ(::tcflow(pty.SlaveKeepAliveFd(), TCOOFF), 0);  // the line stops taking output
    const Bytes request{1, 2, 3, 4, 5, 6, 7, 8};
    const auto start = steady_clock::now();
    EXPECT_FALSE(port.Write(8, request.data()));
    const auto took = duration_cast<milliseconds>(steady_clock::now() - start).count();
    EXPECT_GE(took, 1080);                  // 1000 ms + 10 ms per byte
    EXPECT_EQ(port.LastError(), "Only 0 byte<s> written, but 8 requested.");
    ::tcflow(pty.SlaveKeepAliveFd(), TCOON);

    pty.Send({0x01, 0x02});
    Bytes got;
    bool ok = false;
    TimedRead(2, got, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, (Bytes{0x01, 0x02})) << "bytes from before the failure must be gone";
}

TEST_F(SerialOverPty, WaitForAQuietLineTakesWhatWaitsAndEndsAfterTheSilence)
{
    // Bytes waiting in the driver are taken although the line has long been quiet; then the
    // wait lasts until the moment given and the silence after it.
    pty.Send({0xDE, 0xAD});
    ASSERT_TRUE(WaitUntil([&] { return BytesWaiting(pty.SlaveKeepAliveFd()) == 2; }, seconds(10)));
    Bytes got(256);
    unsigned n = 0;
    const auto start = steady_clock::now();
    ASSERT_TRUE(port.ReadUntilQuiet(256, got.data(), n, start + milliseconds(200), milliseconds(30)));
    const auto took = duration_cast<milliseconds>(steady_clock::now() - start).count();
    got.resize(n);
    EXPECT_EQ(got, (Bytes{0xDE, 0xAD}));
    EXPECT_GE(took, 230);
    EXPECT_LT(took, 1000);
}

TEST_F(SerialOverPty, WaitForAQuietLineCountsTheSilenceFromTheLastByte)
{
    // A byte every 40 ms, six of them: a silence of 200 ms comes only after the last (a far end
    // held up for 160 ms would end the wait early).
    std::thread far([&] {
        for (uint8_t i = 0; i < 6; ++i) {
            std::this_thread::sleep_for(milliseconds(40));
            pty.Send({i});
        }
    });
    Bytes got(256);
    unsigned n = 0;
    const auto start = steady_clock::now();
    ASSERT_TRUE(port.ReadUntilQuiet(256, got.data(), n, start, milliseconds(200)));
    const auto took = duration_cast<milliseconds>(steady_clock::now() - start).count();
    far.join();
    got.resize(n);
    EXPECT_EQ(got, (Bytes{0, 1, 2, 3, 4, 5}));
    EXPECT_GE(took, 440);
    EXPECT_GE(port.LastLineActivity(), start + milliseconds(240));
}

TEST_F(SerialOverPty, WaitForAQuietLineEndsOnALineThatNeverFallsQuiet)
{
    // A byte every 20 ms, never the 150 ms of silence asked for: the wait ends once 32 bytes
    // could have crossed the line at 1200 baud (267 ms) after the silence could have begun,
    // with at most 21 of them in.
    port.SetBaudRate(1200);
    ASSERT_TRUE(port.Open()) << port.LastError();
    std::atomic<bool> chattering{true};
    std::thread far([&] {
        while (chattering) {
            pty.Send({0x55});
            std::this_thread::sleep_for(milliseconds(20));
        }
    });
    Bytes got(32);
    unsigned n = 0;
    const auto start = steady_clock::now();
    const bool ok = port.ReadUntilQuiet(32, got.data(), n, start, milliseconds(150));
    const auto took = duration_cast<milliseconds>(steady_clock::now() - start).count();
    chattering = false;
    far.join();
    EXPECT_TRUE(ok);
    EXPECT_GT(n, 0u);
    EXPECT_LT(n, 32u);
    EXPECT_GE(took, 410);
    EXPECT_LT(took, 2000);
}

TEST_F(SerialOverPty, HangUpOfTheFarEndFailsTheRead)
{
    pty.CloseMaster();
    Bytes got;
    bool ok = true;
    const auto took = TimedRead(2, got, ok);
    EXPECT_FALSE(ok);
    EXPECT_LT(took.count(), 500);
    EXPECT_EQ(port.LastError().rfind("'read' failed with the following error: ", 0), 0u);
    EXPECT_TRUE(port.IsOpen()) << "a failed transfer leaves closing to the caller";
}

TEST_F(SerialOverPty, CloseWaitsForTheTransferThatHoldsThePort)
{
    std::atomic<pid_t> readerTid{0};
    std::thread reader([&] {
        readerTid = static_cast<pid_t>(::syscall(SYS_gettid));
        Bytes got;
        bool ok = false;
        TimedRead(2, got, ok);   // silent line: about 1040 ms
    });
    ASSERT_TRUE(WaitUntil([&] { return readerTid != 0 && InPoll(readerTid); }, seconds(10)))
        << "the transfer waits for the line";
    const auto start = steady_clock::now();
    port.Close();
    const auto waited = duration_cast<milliseconds>(steady_clock::now() - start).count();
    reader.join();
    EXPECT_GE(waited, 800);
    EXPECT_FALSE(port.IsOpen());
}
