// Closing the port gives the line back as the open found it, whatever happened while it was
// held: the termios settings of a line that a terminal program had set up come back unchanged.
// (Pseudo-terminals have no modem lines; DTR and RTS are given back by the same close.)
#include "tests/support/LineWatch.h"
#include "tests/support/PtyPair.h"
#include "transport/CSerial.h"

#include <gtest/gtest.h>
#include <termios.h>

using namespace std::chrono;
using Bytes = std::vector<uint8_t>;

namespace {
// Short time-outs: a failed transfer is waited out quickly.
PortTimeouts ShortTimeouts()
{
    PortTimeouts t;
    t.readTotalConstant = milliseconds(50);
    t.readTotalPerByte = milliseconds(1);
    t.writeTotalConstant = milliseconds(50);
    t.writeTotalPerByte = milliseconds(1);
    return t;
}

class LineGivenBack : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Valid());
        ASSERT_TRUE(line.Valid());
        const termios terminal = TerminalSettings(line.Settings());
        ASSERT_EQ(::tcsetattr(line.Fd(), TCSANOW, &terminal), 0);
        found = line.Settings();
        port.SetDevicePath(pty.SlavePath());
        port.SetBaudRate(9600);
        port.SetTimeouts(ShortTimeouts());
    }

    PtyPair pty;
    LineWatch line{pty.SlavePath()};
    CSerial port;
    termios found{};
};

struct HeldCase {
    const char* name;
    // What happens to the line while the port holds it; false when it could not be staged.
    bool (*whileHeld)(CSerial& port, PtyPair& pty);
};

bool NothingHappens(CSerial&, PtyPair&)
{
    return true;
}

bool AnExchange(CSerial& port, PtyPair& pty)
{
    const Bytes request{0xF8, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x64, 0x64};
    pty.Send({0x01, 0x02});
    uint8_t reply[2] = {};
    unsigned got = 0;
    return port.Write(static_cast<unsigned>(request.size()), request.data()) &&
           pty.Receive(request.size(), milliseconds(2000)) == request && port.Read(2, reply, got) && got == 2;
}

bool ASilentLine(CSerial& port, PtyPair&)
{
    uint8_t reply[5] = {};
    unsigned got = 0;
    return port.Read(5, reply, got) && got == 0;
}

bool AWriteTheLineRefuses(CSerial& port, PtyPair& pty)
{
    // Output stopped: the write runs out of time.
    const Bytes request{1, 2, 3, 4, 5, 6, 7, 8};
    ::tcflow(pty.SlaveKeepAliveFd(), TCOOFF);
    const bool refused = !port.Write(static_cast<unsigned>(request.size()), request.data());
    ::tcflow(pty.SlaveKeepAliveFd(), TCOON);
    return refused;
}

bool AReopen(CSerial& port, PtyPair&)
{
    port.Close();
    return port.Reopen();
}

TEST_F(LineGivenBack, AfterWhateverHappenedWhileItWasHeld)
{
    const HeldCase cases[] = {
        {"opened and closed", &NothingHappens},
        {"a whole exchange", &AnExchange},
        {"a read that ran out of time", &ASilentLine},
        {"a write the line did not take", &AWriteTheLineRefuses},
        {"closed after a fault and opened again", &AReopen},
    };
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(port.Open()) << port.LastError();
        EXPECT_EQ(line.Speed(), static_cast<speed_t>(B9600)) << "set up for the module while held";
        ASSERT_TRUE(c.whileHeld(port, pty)) << port.LastError();
        port.Close();
        EXPECT_TRUE(SameLineSettings(line.Settings(), found));
    }
}

TEST_F(LineGivenBack, AfterAnOpenThatFailed)
{
    port.SetBaudRate(12345);
    ASSERT_FALSE(port.Open());
    EXPECT_TRUE(SameLineSettings(line.Settings(), found));
}

TEST_F(LineGivenBack, UnlessSomeoneElseSetItUpSince)
{
    ASSERT_TRUE(port.Open()) << port.LastError();
    termios theirs = line.Settings();
    ::cfsetispeed(&theirs, B4800);
    ::cfsetospeed(&theirs, B4800);
    ASSERT_EQ(::tcsetattr(line.Fd(), TCSANOW, &theirs), 0);
    port.Close();
    EXPECT_EQ(line.Speed(), static_cast<speed_t>(B4800)) << "their settings are theirs to keep";
}
} // namespace
