// The serial port on Windows (transport/win32), built with mingw-w64 and run under Wine against
// a real pseudo-terminal whose far end win32_com_peer plays (PeerCommands.h): the bytes on the
// wire, the driver's time-outs as the port's callers meet them (the defaults and settings of
// their own), the line given back on close, and the failures with their kinds and texts.
// Wine enforces no exclusive open and has no modem lines on a pseudo-terminal: neither is
// tested here.
#include "tests/support/TimedRead.h"
#include "tests/wine/PeerCommands.h"
#include "transport/CSerial.h"
#include "transport/win32/Win32DevicePath.h"
#include "transport/win32/Win32Error.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace std::chrono;
using Bytes = std::vector<uint8_t>;

namespace {
const std::string FileNotFoundText =
    "'OpenCom' failed with the following error: " + Win32ErrorMessage(ERROR_FILE_NOT_FOUND);

class Recorder : public LineObserver {
public:
    void Sent(const uint8_t* bytes, std::size_t count) override { sent.insert(sent.end(), bytes, bytes + count); }
    void Received(const uint8_t* bytes, std::size_t count) override
    {
        received.insert(received.end(), bytes, bytes + count);
    }
    Bytes sent;
    Bytes received;
};

Bytes Counting(unsigned count)
{
    Bytes bytes(count);
    for (unsigned i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    return bytes;
}

// What a time-out came to under Wine, for the record (ctest --verbose shows it).
void Measured(const char* what, milliseconds took, milliseconds expected)
{
    std::printf("measured: %s took %lld ms (the time-out: %lld ms)\n", what, static_cast<long long>(took.count()),
                static_cast<long long>(expected.count()));
}

std::string ServedCom()
{
    const char* com = std::getenv(TestComVariable);
    return com != nullptr ? com : "";
}

// COM<n> at 9600 baud, its far end played by win32_com_peer.
class SerialWin32 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(ServedCom().empty()) << "run under win32_com_peer, which names the COM port it serves";
        port.SetDevicePath(ServedCom());
        port.SetBaudRate(9600);
        ASSERT_TRUE(port.Open()) << port.LastError();
    }

    void Ask(const Bytes& command) { ASSERT_TRUE(port.Write(command.size(), command.data())) << port.LastError(); }

    milliseconds TimedRead(unsigned count, Bytes& out, bool& ok) { return ::TimedRead(port, count, out, ok); }

    CSerial port;
};
} // namespace

TEST_F(SerialWin32, ClosesAndOpensAgain)
{
    EXPECT_TRUE(port.IsOpen());
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    ASSERT_TRUE(port.Reopen()) << port.LastError();
    ASSERT_TRUE(port.Open()) << port.LastError();   // an open port is closed and opened afresh
    EXPECT_TRUE(port.IsOpen());
}

// Every byte value, those a terminal likes to act on among them (XON, XOFF, CR, LF, NUL,
// ^C, ^Z), goes out as written and comes back as the peer sent it; the observer sees both.
TEST_F(SerialWin32, EveryByteValueCrossesTheLineAsItIs)
{
    const Bytes payload = Counting(256);
    Bytes command = {PeerCommand::Echo, 0x01, 0x00};
    command.insert(command.end(), payload.begin(), payload.end());
    Recorder recorder;
    port.SetLineObserver(&recorder);

    Ask(command);
    Bytes echoed;
    bool ok = false;
    TimedRead(256, echoed, ok);

    EXPECT_TRUE(ok) << port.LastError();
    EXPECT_EQ(echoed, payload);
    EXPECT_EQ(recorder.sent, command);
    EXPECT_EQ(recorder.received, payload);
}

// A 25-byte reply a byte every 5 ms: gaps well inside the 20 ms interval never end the read
// early, and the read ends as the last byte lands, not at a time-out.
TEST_F(SerialWin32, ReadsAWholeReplyComingAtLinePace)
{
    Ask({PeerCommand::Reply, 25, 5});
    Bytes reply;
    bool ok = false;
    const milliseconds took = TimedRead(25, reply, ok);
    EXPECT_TRUE(ok) << port.LastError();
    EXPECT_EQ(reply, Counting(25));
    EXPECT_LT(took.count(), 500);
}

// The driver's time-outs from the port's settings, the defaults and others, each row a read
// that the peer answers with `bytes` bytes (or none) of the `asked`: a short read ends an
// interval after its last byte, a silent one after the constant plus so much per byte asked.
struct TimeoutCase {
    const char* name;
    PortTimeouts timeouts;
    uint8_t bytes;
    unsigned asked;
    milliseconds expected;
};

class SerialWin32Timeouts : public SerialWin32, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(SerialWin32Timeouts, EndReadsAsTheSettingsSay)
{
    const TimeoutCase& c = GetParam();
    port.SetTimeouts(c.timeouts);
    if (c.bytes > 0)
        Ask({PeerCommand::Reply, c.bytes, 0});
    Bytes reply;
    bool ok = false;
    const milliseconds took = TimedRead(c.asked, reply, ok);

    Measured(c.name, took, c.expected);
    EXPECT_TRUE(ok) << port.LastError();
    EXPECT_EQ(reply, Counting(c.bytes));
    EXPECT_EQ(port.LastError(), "Only " + std::to_string(c.bytes) + " byte<s> received, but " +
                                    std::to_string(c.asked) + " requested.");
    EXPECT_EQ(port.LastFailure().kind, PortErrorKind::None);
    // Never before its time; a loaded machine may wake the driver late, never by much.
    EXPECT_GE(took, c.expected - milliseconds(1));
    EXPECT_LT(took, c.expected + milliseconds(300));
}

PortTimeouts Short(milliseconds interval, milliseconds constant, milliseconds perByte)
{
    PortTimeouts t;
    t.readInterval = interval;
    t.readTotalConstant = constant;
    t.readTotalPerByte = perByte;
    return t;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SerialWin32Timeouts,
    ::testing::Values(
        // The module line's defaults: 20 ms interval; 1000 ms + 20 ms a byte in all.
        TimeoutCase{"3 of 23 bytes, defaults", PortTimeouts{}, 3, 23, milliseconds(20)},
        TimeoutCase{"silent, 2 bytes asked, defaults", PortTimeouts{}, 0, 2, milliseconds(1040)},
        // Settings of their own (the tests' fast timing, a bus's short time-outs).
        TimeoutCase{"3 of 23 bytes, 60 ms interval", Short(milliseconds(60), milliseconds(1000), milliseconds(20)), 3,
                    23, milliseconds(60)},
        TimeoutCase{"silent, 10 bytes asked, 200 ms + 4 ms a byte",
                    Short(milliseconds(20), milliseconds(200), milliseconds(4)), 0, 10, milliseconds(240)}),
    [](const ::testing::TestParamInfo<TimeoutCase>& row) { return "Case" + std::to_string(row.index); });

// Settings changed between two reads on the open port take effect from the next read on.
TEST_F(SerialWin32, NewTimeoutsTakeEffectOnTheOpenPort)
{
    Bytes reply;
    bool ok = false;
    port.SetTimeouts(Short(milliseconds(20), milliseconds(100), milliseconds(0)));
    const milliseconds first = TimedRead(1, reply, ok);
    port.SetTimeouts(Short(milliseconds(20), milliseconds(400), milliseconds(0)));
    const milliseconds second = TimedRead(1, reply, ok);
    Measured("silent read, 100 ms", first, milliseconds(100));
    Measured("silent read, 400 ms", second, milliseconds(400));
    EXPECT_GE(first.count(), 99);
    EXPECT_LT(first.count(), 350);
    EXPECT_GE(second.count(), 399);
    EXPECT_LT(second.count(), 650);
}

// The silence around a frame: what the line brings is taken until it has been quiet for the
// given time since its last byte, and nothing more is waited for on a quiet line.
TEST_F(SerialWin32, ReadUntilQuietTakesWhatComesUntilTheLineIsQuiet)
{
    Ask({PeerCommand::Reply, 3, 5});   // three bytes, 5 ms apart
    Bytes line(16);
    unsigned got = 0;
    const auto start = steady_clock::now();
    ASSERT_TRUE(port.ReadUntilQuiet(16, line.data(), got, start, milliseconds(50))) << port.LastError();
    const auto quietFor = duration_cast<milliseconds>(steady_clock::now() - port.LastLineActivity());
    line.resize(got);
    EXPECT_EQ(line, Counting(3));
    Measured("quiet after the last byte", quietFor, milliseconds(50));
    EXPECT_GE(quietFor.count(), 49);
    EXPECT_LT(quietFor.count(), 350);

    // Quiet already: ends once the quiet since the given moment is over.
    const auto quietSince = steady_clock::now();
    got = 0;
    ASSERT_TRUE(port.ReadUntilQuiet(16, line.data(), got, quietSince, milliseconds(30))) << port.LastError();
    const auto took = duration_cast<milliseconds>(steady_clock::now() - quietSince);
    EXPECT_EQ(got, 0u);
    Measured("a quiet line", took, milliseconds(30));
    EXPECT_GE(took.count(), 29);
    EXPECT_LT(took.count(), 330);
}

TEST_F(SerialWin32, PurgeInputDropsBytesThatWait)
{
    Ask({PeerCommand::Reply, 3, 0});   // three bytes in one piece
    Bytes reply;
    bool ok = false;
    TimedRead(1, reply, ok);
    ASSERT_EQ(reply, Counting(1));

    port.PurgeInput();
    port.SetTimeouts(Short(milliseconds(20), milliseconds(100), milliseconds(0)));
    TimedRead(2, reply, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(reply.empty());
}

// Close gives the line back as the open found it: another program's speed stays its own.
TEST_F(SerialWin32, CloseGivesTheLineItsSettingsBack)
{
    port.Close();
    const std::wstring device = Win32DevicePath(ServedCom());
    auto speedNow = [&](DWORD setTo) {
        const HANDLE other = ::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (other == INVALID_HANDLE_VALUE)
            return DWORD{0};
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        ::GetCommState(other, &dcb);
        if (setTo != 0) {
            dcb.BaudRate = setTo;
            ::SetCommState(other, &dcb);
            ::GetCommState(other, &dcb);
        }
        ::CloseHandle(other);
        return dcb.BaudRate;
    };
    ASSERT_EQ(speedNow(2400), 2400u);

    ASSERT_TRUE(port.Open()) << port.LastError();
    port.Close();

    EXPECT_EQ(speedNow(0), 2400u);
}

// The adapter goes away under an open port: transfers fail as a hung-up line, the port stays
// open for its caller to close; the port opens again once the line is back.
TEST_F(SerialWin32, LineDroppedUnderTheOpenPortFailsTransfersAsHungUp)
{
    Ask({PeerCommand::HangUp});
    Bytes reply;
    bool ok = true;
    TimedRead(5, reply, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(port.LastFailure().kind, PortErrorKind::HungUp) << port.LastError();
    EXPECT_TRUE(port.IsOpen());

    const uint8_t request = 0x55;
    EXPECT_FALSE(port.Write(1, &request));
    EXPECT_EQ(port.LastFailure().kind, PortErrorKind::HungUp) << port.LastError();

    port.Close();
    ASSERT_TRUE(port.Reopen()) << port.LastError();
    Ask({PeerCommand::Reply, 2, 0});
    TimedRead(2, reply, ok);
    EXPECT_TRUE(ok) << port.LastError();
    EXPECT_EQ(reply, Counting(2));
}

TEST(SerialWin32Open, MissingPortFailsAsNotFoundWithOpenCom)
{
    CSerial port;
    port.SetDevicePath("COM31");
    EXPECT_FALSE(port.Open());
    EXPECT_FALSE(port.IsOpen());
    const PortError failure = port.LastFailure();
    EXPECT_EQ(failure.kind, PortErrorKind::NotFound);
    EXPECT_EQ(failure.errnoValue, static_cast<int>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(failure.text, FileNotFoundText);
}

TEST(SerialWin32Open, TransfersOnAClosedPortFail)
{
    CSerial port;
    uint8_t buffer[4] = {};
    unsigned got = 7;
    EXPECT_FALSE(port.Read(4, buffer, got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(port.LastError().rfind("'ReadFile' failed with the following error: ", 0), 0u) << port.LastError();
    EXPECT_FALSE(port.Write(4, buffer));
    EXPECT_EQ(port.LastError().rfind("'WriteFile' failed with the following error: ", 0), 0u) << port.LastError();
    EXPECT_FALSE(port.IsOpen());
}

struct KindCase {
    const char* name;
    DWORD code;
    PortErrorKind opening;
    PortErrorKind transferring;
};

TEST(Win32Error, TranslatesEachCodeOnceByWhenItCame)
{
    const std::vector<KindCase> cases = {
        {"no failure", ERROR_SUCCESS, PortErrorKind::None, PortErrorKind::None},
        {"no such port", ERROR_FILE_NOT_FOUND, PortErrorKind::NotFound, PortErrorKind::NotFound},
        {"no such path", ERROR_PATH_NOT_FOUND, PortErrorKind::NotFound, PortErrorKind::NotFound},
        {"held by another program, or unplugged", ERROR_ACCESS_DENIED, PortErrorKind::Busy, PortErrorKind::HungUp},
        {"sharing violation", ERROR_SHARING_VIOLATION, PortErrorKind::Busy, PortErrorKind::Busy},
        {"device not connected", ERROR_DEVICE_NOT_CONNECTED, PortErrorKind::NotFound, PortErrorKind::HungUp},
        {"USB driver after an unplug", ERROR_BAD_COMMAND, PortErrorKind::Other, PortErrorKind::HungUp},
        {"Wine's pseudo-terminal after a hang-up", ERROR_BROKEN_PIPE, PortErrorKind::Other, PortErrorKind::HungUp},
        {"no serial device", ERROR_INVALID_FUNCTION, PortErrorKind::NotSerialPort, PortErrorKind::NotSerialPort},
        {"device failure", ERROR_IO_DEVICE, PortErrorKind::Io, PortErrorKind::Io},
        {"rejected setting", ERROR_INVALID_PARAMETER, PortErrorKind::Other, PortErrorKind::Other},
    };
    for (const KindCase& c : cases) {
        EXPECT_EQ(PortErrorKindOfWin32(c.code), c.opening) << c.name;
        EXPECT_EQ(TransferFailureKindOfWin32(c.code), c.transferring) << c.name;
    }
}

TEST(Win32Error, MessageIsOneLineOrNamesTheCode)
{
    const std::string message = Win32ErrorMessage(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
    EXPECT_EQ(message.find("Unknown error"), std::string::npos) << message;
    // A code with the customer bit set is never the system's.
    EXPECT_EQ(Win32ErrorMessage(0x20001234), "Unknown error 536875572");
}

TEST(Win32DevicePath, ComNamesGoThroughTheDeviceNamespace)
{
    const struct {
        const char* device;
        const wchar_t* path;
    } cases[] = {
        {"COM1", L"\\\\.\\COM1"},
        {"COM20", L"\\\\.\\COM20"},
        {"com3", L"\\\\.\\com3"},
        {"\\\\.\\COM20", L"\\\\.\\COM20"},
        {"COM", L"COM"},
        {"COM1x", L"COM1x"},
        {"\\\\.\\Gerät", L"\\\\.\\Ger\u00e4t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Win32DevicePath(c.device), c.path) << c.device;
}
