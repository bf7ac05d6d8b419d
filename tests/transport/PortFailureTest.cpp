// Why a port failed, as its kind: from the errno, on the real paths that produce each kind,
// the hint chosen from the kind alone, and device paths made safe to show on a terminal.
#include "tests/support/PtyPair.h"
#include "transport/CSerial.h"
#include "transport/ComPortName.h"
#include "transport/DeviceName.h"
#include "transport/PortError.h"
#include "transport/PortFailureText.h"

#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Checks how a port failure is classified and shown: PortErrorKindOf maps errno values to kinds.
// CSerial's Open, Read and Write are then driven onto a missing path, non-terminal files, a
// pseudo-terminal held by a forked process and one whose master is closed, and each LastFailure
// kind and LastError prefix is compared. Hints and descriptions are checked from the kind alone,
// and PrintableDeviceName is checked for its escaping. TestPort is the COM number used when
// formatting a location.
constexpr int TestPort = 14;

// One table row: the errno given, the kind expected, and a name that labels a failing row.
struct KindCase {
    const char* name;
    int errnoValue;
    PortErrorKind kind;
};

TEST(PortErrorKindOf, TranslatesEachErrnoOnce)
{
    // Zero maps to None, and EINVAL and EMFILE both land in Other, the kind for errnos without one
    // of their own.
    const std::vector<KindCase> cases = {
        {"no failure", 0, PortErrorKind::None},
        {"no such file", ENOENT, PortErrorKind::NotFound},
        {"no such device", ENODEV, PortErrorKind::NotFound},
        {"no such device or address", ENXIO, PortErrorKind::NotFound},
        {"access denied", EACCES, PortErrorKind::Permission},
        {"not permitted", EPERM, PortErrorKind::Permission},
        {"busy", EBUSY, PortErrorKind::Busy},
        {"no terminal", ENOTTY, PortErrorKind::NotSerialPort},
        {"input/output error", EIO, PortErrorKind::Io},
        {"invalid argument", EINVAL, PortErrorKind::Other},
        {"too many open files", EMFILE, PortErrorKind::Other},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(PortErrorKindOf(c.errnoValue), c.kind) << c.name;
}

// A port that opens `path`.
class PortAt {
public:
    // Only path and speed are set here; the port stays closed until a test calls Open.
    explicit PortAt(const std::string& path)
    {
        port.SetDevicePath(path);
        port.SetBaudRate(9600);
    }
    CSerial port;
};

TEST(PortFailureKind, MissingDeviceIsNotFound)
{
    // No device can sit at this path, so open fails with ENOENT.
    PortAt at("/dev/does-not-exist-vevozi");
    ASSERT_FALSE(at.port.Open());
    const PortError failure = at.port.LastFailure();
    EXPECT_EQ(failure.kind, PortErrorKind::NotFound);
    EXPECT_EQ(failure.errnoValue, ENOENT);
    // The failure's text and LastError must be the same message.
    EXPECT_EQ(failure.text, at.port.LastError());
    // rfind(prefix, 0) == 0 is a starts-with check, used the same way throughout.
    EXPECT_EQ(failure.text.rfind("'open' failed with the following error: ", 0), 0u);
}

TEST(PortFailureKind, FileThatIsNoTerminalIsNotASerialPort)
{
    char path[] = "/tmp/vevozi-not-a-tty-XXXXXX";
    // mkstemp replaces the XXXXXX in path in place, so path then names the created file for the
    // loop and for the unlink.
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // A regular file and /dev/null both open, but neither is a terminal, so the failure comes from
    // tcgetattr with ENOTTY rather than from open.
    for (const std::string& device : {std::string(path), std::string("/dev/null")}) {
        SCOPED_TRACE(device);
        PortAt at(device);
        ASSERT_FALSE(at.port.Open());
        // A failed tcgetattr must not leave the port half open.
        EXPECT_FALSE(at.port.IsOpen());
        EXPECT_EQ(at.port.LastFailure().kind, PortErrorKind::NotSerialPort);
        EXPECT_EQ(at.port.LastFailure().errnoValue, ENOTTY);
        EXPECT_EQ(at.port.LastError().rfind("'tcgetattr' failed", 0), 0u);
    }
    ::unlink(path);
}

TEST(PortFailureKind, PortHeldByAnotherProcessIsBusy)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    // held carries the child's open result to the parent; release keeps the child holding the port
    // until the parent has tried its own open.
    int held[2];
    int release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // In the child, the slave is opened and 'y' or 'n' reported, then the child blocks on release;
    // _exit leaves without running the forked copy's exit handlers.
    if (child == 0) {
        PortAt holder(pty.SlavePath());
        const char state = holder.port.Open() ? 'y' : 'n';
        (void)!::write(held[1], &state, 1);
        char go = 0;
        (void)!::read(release[0], &go, 1);   // holds the port until the parent is done
        ::_exit(0);
    }
    char state = 0;
    ASSERT_EQ(::read(held[0], &state, 1), 1);
    // The parent goes on only once the child really holds the port, so the EBUSY below comes from
    // that hold.
    ASSERT_EQ(state, 'y');
    {
        // This inner scope closes the parent's port before the child is released.
        PortAt at(pty.SlavePath());
        EXPECT_FALSE(at.port.Open());
        EXPECT_EQ(at.port.LastFailure().kind, PortErrorKind::Busy);
        EXPECT_EQ(at.port.LastFailure().errnoValue, EBUSY);
    }
    (void)!::write(release[1], "x", 1);
    // waitpid reaps the child so it does not outlive the test as a zombie.
    int status = 0;
    ::waitpid(child, &status, 0);
    for (int fd : {held[0], held[1], release[0], release[1]})
        ::close(fd);
}

TEST(PortFailureKind, FarEndGoneIsHungUpForReadAndWrite)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    PortAt at(pty.SlavePath());
    ASSERT_TRUE(at.port.Open()) << at.port.LastError();
    // Closing the master hangs up the slave end, so both the read and the write fail as HungUp.
    pty.CloseMaster();
    uint8_t byte = 0;
    unsigned got = 0;
    EXPECT_FALSE(at.port.Read(1, &byte, got));
    EXPECT_EQ(at.port.LastFailure().kind, PortErrorKind::HungUp);
    EXPECT_EQ(at.port.LastError().rfind("'read' failed", 0), 0u);
    EXPECT_FALSE(at.port.Write(1, &byte));
    EXPECT_EQ(at.port.LastFailure().kind, PortErrorKind::HungUp);
    EXPECT_EQ(at.port.LastError().rfind("'write' failed", 0), 0u);
}

TEST(PortFailureKind, ShortTransferHasNoKind)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    PortAt at(pty.SlavePath());
    ASSERT_TRUE(at.port.Open());
    // One byte is sent but two are asked for. Read still returns true with got 1; the shortfall
    // shows only in the LastError text, and the kind stays None.
    pty.Send({0x01});
    uint8_t bytes[2] = {};
    unsigned got = 0;
    EXPECT_TRUE(at.port.Read(2, bytes, got));
    EXPECT_EQ(at.port.LastFailure().kind, PortErrorKind::None);
    EXPECT_EQ(at.port.LastError(), "Only 1 byte<s> received, but 2 requested.");
}

// One row of expected hint fragments for a kind.
struct HintCase {
    PortErrorKind kind;
    std::vector<std::string> words;   // empty: no hint at all
};

// Permission cannot be had by file modes as root: the hint is checked from the kind alone,
// under a system text in another language, which must not matter.
TEST(PortFailureHint, IsChosenFromTheKindAloneNeverFromTheText)
{
    const std::vector<HintCase> cases = {
        {PortErrorKind::Permission, {"dialout", "usermod -aG dialout", "log in again"}},
        {PortErrorKind::NotFound, {"plug in the adapter", "VEVOZI_COM3"}},
        {PortErrorKind::Busy, {"another program holds the port"}},
        {PortErrorKind::NotSerialPort, {"no serial port", "VEVOZI_COM3"}},
        {PortErrorKind::HungUp, {"adapter went away"}},
        {PortErrorKind::LineGone, {"line behind the name is gone", "start the simulator again", "VEVOZI_COM3"}},
        {PortErrorKind::Io, {"failed a transfer"}},
        {PortErrorKind::Other, {}},
        {PortErrorKind::None, {}},
    };
    for (const HintCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The failure's text is a system message in another language; the hint must still carry
        // the words chosen for the kind.
        const PortError failure{c.kind, 0, "'open' failed with the following error: Keine Berechtigung"};
        // Number 3 with a device path, so every description must start with "COM3 (".
        const PortName com3{3, "/dev/ttyUSB2"};
        const std::string hint = PortFailureHint(c.kind, com3);
        const std::string described = DescribePortFailure(com3, failure);
        EXPECT_EQ(described.rfind("COM3 (", 0), 0u) << described;
        EXPECT_NE(described.find("): 'open' failed with the following error: Keine Berechtigung"),
                  std::string::npos) << described;
        // A kind without words gives an empty hint and a description of a single line.
        if (c.words.empty()) {
            EXPECT_EQ(hint, "");
            EXPECT_EQ(described.find('\n'), std::string::npos) << "no hint line";
            continue;
        }
        EXPECT_EQ(hint.rfind("hint: ", 0), 0u) << hint;
        for (const std::string& word : c.words)
            EXPECT_NE(hint.find(word), std::string::npos) << hint;
        // With a hint, everything after the description's first newline is exactly the hint.
        EXPECT_EQ(described.substr(described.find('\n') + 1), hint);
    }
}

// One row: the raw path, the expected shown form, and a name that labels a failing row.
struct NameCase {
    const char* name;
    std::string path;
    std::string shown;
};

TEST(PrintableDeviceName, EscapesWhatCouldSteerATerminalAndKeepsEveryScript)
{
    // Control bytes, DEL, C1 controls and every byte of invalid UTF-8 become \xHH with uppercase
    // hex, and a backslash is doubled so escapes stay unambiguous. Valid printable UTF-8 is kept.
    // For example, "\xc2\x9b" is valid UTF-8 for the C1 control U+009B, so both of its bytes are
    // escaped.
    const std::vector<NameCase> cases = {
        {"plain path", "/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"Chinese path kept", "/dev/串口1", "/dev/串口1"},
        {"other scripts and emoji kept", "/tmp/Zähler/Счётчик/📟", "/tmp/Zähler/Счётчик/📟"},
        {"ESC colour sequence", "/tmp/x\x1b[31mred", "/tmp/x\\x1B[31mred"},
        {"title-setting OSC sequence", "/tmp/\x1b]0;pwned\x07", "/tmp/\\x1B]0;pwned\\x07"},
        {"new line and carriage return", "/tmp/a\nb\rc", "/tmp/a\\x0Ab\\x0Dc"},
        {"tab and backspace", "/tmp/a\tb\bc", "/tmp/a\\x09b\\x08c"},
        {"DEL", "/tmp/a\x7f", "/tmp/a\\x7F"},
        {"backslash itself", "/tmp/a\\x1B", "/tmp/a\\\\x1B"},
        {"C1 CSI as UTF-8 (U+009B)", "/tmp/\xc2\x9b" "31m", "/tmp/\\xC2\\x9B31m"},
        {"C1 NEL as UTF-8 (U+0085)", "/tmp/a\xc2\x85", "/tmp/a\\xC2\\x85"},
        {"lone C1 byte", "/tmp/\x9b" "31m", "/tmp/\\x9B31m"},
        {"invalid lead byte", "/tmp/\xff", "/tmp/\\xFF"},
        {"cut-off sequence at the end", "/tmp/\xe4\xb8", "/tmp/\\xE4\\xB8"},
        {"overlong ESC", "/tmp/\xc0\x9b", "/tmp/\\xC0\\x9B"},
        {"overlong slash", "/tmp/\xe0\x80\xaf", "/tmp/\\xE0\\x80\\xAF"},
        {"UTF-16 surrogate", "/tmp/\xed\xa0\x80", "/tmp/\\xED\\xA0\\x80"},
        {"beyond U+10FFFF", "/tmp/\xf4\x90\x80\x80", "/tmp/\\xF4\\x90\\x80\\x80"},
        {"empty", "", ""},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(PrintableDeviceName(c.path), c.shown) << c.name;
}

TEST(PortLocation, ShowsTheDeviceEscaped)
{
    // The location is "COM", the number, then the escaped path in parentheses; TestPort 14 gives
    // "COM14 (".
    EXPECT_EQ(PortLocation(PortName{TestPort, "/tmp/x\x1b[31mred"}), "COM14 (/tmp/x\\x1B[31mred)");
}
} // namespace
