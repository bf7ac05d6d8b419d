// The simulator as a serial line: reopened by the host, requests cut by length and silence,
// paced like a real line and shown to a line observer, published under a stable name, unplugged.
#include "modbus/CModBusRtu.h"
#include "tests/tools/HostLineFixture.h"
#include "tests/support/TempDirectory.h"
#include "transport/ComPortName.h"
#include "transport/LineObserver.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono;
namespace fs = std::filesystem;

namespace {
const Bytes ReadMeasurement{0xF8, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x64, 0x64};
constexpr std::size_t MeasurementReplyBytes = 25;

class SimulatorLine : public HostLineFixture {};

TEST_F(SimulatorLine, AnswersTheMasterAfterEveryReopen)
{
    host.reset();
    for (int round = 0; round < 5; ++round) {
        CModBusRtu master;
        ASSERT_TRUE(master.OpenPort(sim.DevicePath(), 9600)) << "round " << round << ": " << master.Port().LastError();
        MeasurementRecord record{};
        ASSERT_TRUE(master.ReadMeasurement(record).Ok()) << "round " << round;
        EXPECT_EQ(DecodeMeasurement(record).current, 70196u);
    }
    EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 5u);
}

// At 300 baud 3.5 characters last 117 ms: a busy test machine cannot stretch the pause
// between the pieces that far.
class SlowSimulatorLine : public HostLineFixture {
protected:
    SlowSimulatorLine() : HostLineFixture(SimulatorOptions{"", 300, false}) {}
};

TEST_F(SlowSimulatorLine, AssemblesARequestThatArrivesInPieces)
{
    ASSERT_TRUE(host->Send(Bytes(ReadMeasurement.begin(), ReadMeasurement.begin() + 3)));
    std::this_thread::sleep_for(milliseconds(5));  // well inside the silence that ends a frame
    EXPECT_EQ(host->Exchange(Bytes(ReadMeasurement.begin() + 3, ReadMeasurement.end())).size(),
              MeasurementReplyBytes);
}

TEST_F(SimulatorLine, DropsAHalfRequestAfterSilence)
{
    ASSERT_TRUE(host->Send(Bytes(ReadMeasurement.begin(), ReadMeasurement.begin() + 5)));
    std::this_thread::sleep_for(milliseconds(200));  // ten times the silence that ends a frame
    // Glued to the half request the bytes would make no valid frame; after the silence they do.
    EXPECT_EQ(host->Exchange(ReadMeasurement).size(), MeasurementReplyBytes);
    EXPECT_EQ(sim.ReceivedRequests(), std::vector<Frame>{ReadMeasurement});
}

TEST_F(SimulatorLine, TakesBackToBackRequestsOneByOne)
{
    const Bytes reset{0xF8, 0x42, 0xC2, 0x41};
    Bytes both = ReadMeasurement;
    both.insert(both.end(), reset.begin(), reset.end());
    const Bytes replies = host->Exchange(both);
    ASSERT_EQ(replies.size(), MeasurementReplyBytes + reset.size());
    EXPECT_EQ(Bytes(replies.end() - 4, replies.end()), reset);
}

class PacedSimulatorLine : public HostLineFixture {
protected:
    PacedSimulatorLine() : HostLineFixture(SimulatorOptions{"", 1200, true}) {}
};

TEST_F(PacedSimulatorLine, TakesAsLongAsTheRealLine)
{
    // At 1200 baud a byte takes 8.33 ms: the 8-byte request and 25-byte reply need 275 ms.
    const auto start = steady_clock::now();
    ASSERT_TRUE(host->Send(ReadMeasurement));
    const Bytes first = host->Collect(milliseconds(1000), milliseconds(1));
    const Bytes reply = host->Collect(milliseconds(1000), milliseconds(100));
    const auto elapsed = steady_clock::now() - start;
    EXPECT_EQ(first.size() + reply.size(), MeasurementReplyBytes);
    EXPECT_LT(first.size(), MeasurementReplyBytes) << "a paced reply comes byte by byte";
    EXPECT_GE(elapsed, milliseconds(270));
    EXPECT_LT(elapsed, milliseconds(1000));
}

// What a line observer was shown, with when: the simulator's thread writes, the test reads
// after the simulator stopped.
class RecordingLineObserver : public LineObserver {
public:
    struct Piece {
        steady_clock::time_point at;
        Bytes bytes;
    };
    void Sent(const uint8_t* bytes, std::size_t count) override { Note(sent, bytes, count); }
    void Received(const uint8_t* bytes, std::size_t count) override { Note(received, bytes, count); }

    static Bytes Joined(const std::vector<Piece>& pieces)
    {
        Bytes all;
        for (const Piece& p : pieces)
            all.insert(all.end(), p.bytes.begin(), p.bytes.end());
        return all;
    }

    std::vector<Piece> sent;
    std::vector<Piece> received;

private:
    static void Note(std::vector<Piece>& pieces, const uint8_t* bytes, std::size_t count)
    {
        pieces.push_back(Piece{steady_clock::now(), Bytes(bytes, bytes + count)});
    }
};

TEST(SimulatorLineObserver, SeesTheRequestTakenAndTheReplySentAtLineSpeed)
{
    // At 1200 baud the request and the reply take 275 ms on the line: the last reply byte
    // cannot go out sooner after the request came in.
    RecordingLineObserver observer;
    ModuleSimulator sim(SimulatorOptions{"", 1200, true});
    sim.SetLineObserver(&observer);
    ASSERT_TRUE(sim.Start()) << sim.Error();
    HostLine host(sim.DevicePath());
    ASSERT_TRUE(host.Send(ReadMeasurement));
    const Bytes reply = host.Collect(milliseconds(3000), milliseconds(300));
    sim.Stop();
    ASSERT_EQ(reply.size(), MeasurementReplyBytes);
    EXPECT_EQ(RecordingLineObserver::Joined(observer.received), ReadMeasurement);
    EXPECT_EQ(RecordingLineObserver::Joined(observer.sent), reply);
    EXPECT_EQ(observer.sent.size(), MeasurementReplyBytes) << "a paced reply goes out byte by byte";
    EXPECT_GE(observer.sent.back().at - observer.received.front().at, milliseconds(270));
}

class PublishedSimulator : public ::testing::Test {
protected:
    TempDirectory dir;
    std::string link = dir / "line/COM1";
};

TEST_F(PublishedSimulator, LinksTheLineWhileRunning)
{
    ModuleSimulator sim(SimulatorOptions{link});
    ASSERT_TRUE(sim.Start()) << sim.Error();
    EXPECT_EQ(fs::read_symlink(link), fs::path(sim.SlavePath()));
    EXPECT_EQ(sim.DevicePath(), link);
    EXPECT_EQ(HostLine(link).Exchange(ReadMeasurement).size(), MeasurementReplyBytes);
    sim.Stop();
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST_F(PublishedSimulator, ReplacesALinkLeftBehind)
{
    fs::create_directories(fs::path(link).parent_path());
    fs::create_symlink("/dev/pts/does-not-exist", link);
    ModuleSimulator sim(SimulatorOptions{link});
    ASSERT_TRUE(sim.Start()) << sim.Error();
    EXPECT_EQ(fs::read_symlink(link), fs::path(sim.SlavePath()));
}

TEST_F(PublishedSimulator, LeavesAnythingButALinkAlone)
{
    fs::create_directories(fs::path(link).parent_path());
    std::ofstream(link) << "not a line";
    ModuleSimulator sim(SimulatorOptions{link});
    EXPECT_FALSE(sim.Start());
    EXPECT_NE(sim.Error().find(link), std::string::npos) << sim.Error();
    EXPECT_TRUE(fs::is_regular_file(link));
}

TEST_F(PublishedSimulator, UnpluggedDeviceVanishesForTheHost)
{
    ModuleSimulator sim(SimulatorOptions{link});
    ASSERT_TRUE(sim.Start()) << sim.Error();
    HostLine host(link);
    ASSERT_EQ(host.Exchange(ReadMeasurement).size(), MeasurementReplyBytes);

    sim.Unplug();
    // The open descriptor hangs up; the device can no longer be opened.
    pollfd p{host.Fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
    EXPECT_TRUE(p.revents & (POLLHUP | POLLERR));
    uint8_t byte = 0;
    EXPECT_LE(::read(host.Fd(), &byte, 1), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_LT(::open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY), 0);
}
} // namespace
