// Recording to CSV on a real file system: rows exactly as the reader's formatter makes them,
// appended and flushed as they come; a write error (a full disk, a removed file, no
// permission, a disk that does not keep up) stops the recording once, says why, and leaves
// every row before it whole.
#include "core/recording/CsvRecording.h"
#include "core/recording/LineFileWriter.h"
#include "readings/ReadingCsv.h"
#include "tests/support/TinyFileSystem.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono;
namespace fs = std::filesystem;

namespace {
MeasurementValues Values(uint32_t energy)
{
    MeasurementValues v;
    v.voltage = 2301;
    v.current = 65536;
    v.power = 12345;
    v.energy = energy;
    v.frequency = 500;
    v.powerFactor = 100;
    v.alarmStatus = AlarmOnStatus;
    return v;
}

Reading Row(int i)
{
    const auto when = system_clock::time_point{} + hours(24 * 20000) + milliseconds(500 * i);
    return i % 5 == 4 ? Reading::Failed(when, ExchangeResult::Failed(ExchangeError::NoReply))
                      : Reading::Answered(when, Values(static_cast<uint32_t>(1000 + i)));
}

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Collects the one failure a recording reports, from the writer's thread.
struct FailureCatcher {
    LineFileWriter::FailureSink Sink()
    {
        return [this](const WriteFailure& f) {
            failure = f;
            ++count;
            reported.set_value();
        };
    }
    bool Reported() { return reportedFuture.wait_for(seconds(10)) == std::future_status::ready; }

    WriteFailure failure;
    std::atomic<int> count{0};
    std::promise<void> reported;
    std::future<void> reportedFuture = reported.get_future();
};

class Recording : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("vevozi-recording-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};
} // namespace

TEST_F(Recording, RowsAreTheReadersCsvAppendedAfterWhatTheFileHeld)
{
    const fs::path file = dir / "session.csv";
    std::string expected = ReadingCsvHeader();
    FailureCatcher catcher;
    WriteFailure failure;
    {
        auto recording = CsvRecording::Start(file, LineFileWriter::Mode::Append, catcher.Sink(), failure);
        ASSERT_TRUE(recording) << failure.reason;
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(recording->Add(Row(i)));
            expected += FormatReadingCsv(Row(i));
        }
    }
    EXPECT_EQ(Slurp(file), expected);

    // A second recording to the same file appends, without a second header.
    {
        auto recording = CsvRecording::Start(file, LineFileWriter::Mode::Append, catcher.Sink(), failure);
        ASSERT_TRUE(recording);
        recording->Add(Row(5));
        expected += FormatReadingCsv(Row(5));
    }
    EXPECT_EQ(Slurp(file), expected);

    // A row a crash cut short is closed before the next one starts.
    { std::ofstream(file, std::ios::app) << "2024-05-01T10:00:00.000Z,230"; }
    {
        auto recording = CsvRecording::Start(file, LineFileWriter::Mode::Append, catcher.Sink(), failure);
        recording->Add(Row(6));
    }
    EXPECT_EQ(Slurp(file), expected + "2024-05-01T10:00:00.000Z,230\n" + FormatReadingCsv(Row(6)));

    {
        auto recording = CsvRecording::Start(file, LineFileWriter::Mode::Replace, catcher.Sink(), failure);
        recording->Add(Row(7));
    }
    EXPECT_EQ(Slurp(file), ReadingCsvHeader() + FormatReadingCsv(Row(7))) << "replaced when asked";
    EXPECT_EQ(catcher.count, 0);
}

TEST_F(Recording, EachRowIsOnTheDiskBeforeTheNextIsHandedOver)
{
    const fs::path file = dir / "live.csv";
    FailureCatcher catcher;
    WriteFailure failure;
    auto recording = CsvRecording::Start(file, LineFileWriter::Mode::Append, catcher.Sink(), failure);
    ASSERT_TRUE(recording);
    recording->Add(Row(0));
    const std::string wanted = ReadingCsvHeader() + FormatReadingCsv(Row(0));
    WaitUntil([&] { return Slurp(file) == wanted; }, seconds(10));
    EXPECT_EQ(Slurp(file), wanted) << "written while the recording goes on";
}

TEST_F(Recording, AFullDiskStopsTheRecordingAndSaysWhy)
{
    FailureCatcher catcher;
    WriteFailure failure;
    auto recording = CsvRecording::Start("/dev/full", LineFileWriter::Mode::Append, catcher.Sink(), failure);
    ASSERT_TRUE(recording);
    ASSERT_TRUE(catcher.Reported());
    EXPECT_EQ(catcher.failure.errnoValue, ENOSPC);
    EXPECT_EQ(catcher.failure.reason, std::strerror(ENOSPC));
    EXPECT_FALSE(recording->Add(Row(0))) << "nothing after the failure";
    EXPECT_EQ(catcher.count, 1);
}

TEST_F(Recording, AFileSystemThatFillsUpKeepsEveryEarlierRowWhole)
{
    const TinyFileSystem disk(4096);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const fs::path file = disk / "full.csv";
    FailureCatcher catcher;
    WriteFailure failure;
    auto recording = CsvRecording::Start(file, LineFileWriter::Mode::Append, catcher.Sink(), failure);
    ASSERT_TRUE(recording);
    // Four times what fits, well below what the queue holds.
    for (int i = 0; i < 200 && recording->Add(Row(i)); ++i) {
    }
    ASSERT_TRUE(catcher.Reported());
    EXPECT_EQ(catcher.failure.errnoValue, ENOSPC);
    recording.reset();
    const std::string text = Slurp(file);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "no row cut short";
    std::string expected = ReadingCsvHeader();
    for (int i = 0; expected.size() < text.size(); ++i)
        expected += FormatReadingCsv(Row(i));
    EXPECT_EQ(text, expected);
}

TEST_F(Recording, ARemovedFileStopsTheRecording)
{
    const fs::path file = dir / "gone.csv";
    FailureCatcher catcher;
    WriteFailure failure;
    auto recording = CsvRecording::Start(file, LineFileWriter::Mode::Append, catcher.Sink(), failure);
    ASSERT_TRUE(recording);
    fs::remove(file);
    recording->Add(Row(0));
    ASSERT_TRUE(catcher.Reported());
    EXPECT_EQ(catcher.failure.reason, "the file was removed or replaced");
}

TEST_F(Recording, AFileItMayNotWriteIsRefusedAtTheStart)
{
    const fs::path file = dir / "locked.csv";
    { std::ofstream(file) << ReadingCsvHeader(); }
    fs::permissions(file, fs::perms::owner_read);
    // Root may write anything: the test then looks at a directory it cannot create in instead.
    const fs::path target = ::geteuid() == 0 ? fs::path("/proc/vevozi/locked.csv") : file;
    FailureCatcher catcher;
    WriteFailure failure;
    EXPECT_FALSE(CsvRecording::Start(target, LineFileWriter::Mode::Append, catcher.Sink(), failure));
    EXPECT_NE(failure.errnoValue, 0);
    EXPECT_EQ(failure.reason, std::strerror(failure.errnoValue));
}

TEST_F(Recording, ADiskThatDoesNotKeepUpFillsTheQueueAndThatIsAFailure)
{
    // A pipe nobody reads is a disk that never finishes a write.
    const fs::path fifo = dir / "slow";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FailureCatcher catcher;
    WriteFailure failure;
    constexpr std::size_t Queue = 4;
    const std::string big(4096, 'x');
    int accepted = 0;
    auto writer = LineFileWriter::Open(fifo, LineFileWriter::Mode::Append, catcher.Sink(), failure, Queue);
    ASSERT_TRUE(writer);
    while (writer->Write(big + "\n") && accepted < 1000)
        ++accepted;
    EXPECT_LT(accepted, 1000);
    ASSERT_TRUE(catcher.Reported());
    EXPECT_EQ(catcher.failure.errnoValue, 0);
    EXPECT_NE(catcher.failure.reason.find("did not keep up"), std::string::npos);
    // Let the blocked write finish, so the writers can end; the pipe's end of data is the
    // writer's closing.
    ASSERT_EQ(::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) & ~O_NONBLOCK), 0);
    std::thread drain([reader] {
        char buffer[65536];
        while (::read(reader, buffer, sizeof buffer) > 0) {
        }
    });
    writer.reset();
    drain.join();
    ::close(reader);
}

TEST_F(Recording, APipeNobodyReadsDoesNotHoldUpTheEnd)
{
    // VEVOZI_TRACE=a FIFO whose reader stopped reading: the window must still end.
    const fs::path fifo = dir / "trace";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FailureCatcher catcher;
    WriteFailure failure;
    auto writer = LineFileWriter::Open(fifo, LineFileWriter::Mode::Append, catcher.Sink(), failure);
    ASSERT_TRUE(writer);
    writer->Write(std::string(1 << 17, 'x') + "\n");   // twice what the pipe holds
    std::promise<void> ended;
    std::thread end([&] {
        writer.reset();
        ended.set_value();
    });
    const bool endedAtOnce = ended.get_future().wait_for(seconds(10)) == std::future_status::ready;
    if (!endedAtOnce) {
        // Let the blocked write finish, so that the test can end and tell.
        ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);
        char buffer[65536];
        while (::read(reader, buffer, sizeof buffer) > 0) {
        }
    }
    end.join();
    ::close(reader);
    EXPECT_TRUE(endedAtOnce) << "the writer waited for the pipe";
    EXPECT_EQ(catcher.count, 0) << "ending is no failure";
}
