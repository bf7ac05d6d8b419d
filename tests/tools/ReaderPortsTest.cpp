// Finding the port: the device list read from a sysfs and /dev tree laid out by the test, and
// the scan run as a process against the simulator among pseudo-terminals that stay silent, and
// among ports that are someone else's, which it leaves as they were.
#include "tests/support/OthersTerminal.h"
#include "tests/tools/ReaderOutput.h"
#include "tests/support/TempDirectory.h"
#include "reader/SerialPortList.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

using namespace reader_test;
namespace fs = std::filesystem;

namespace {
// Tests how the reader finds serial ports. ListSerialDevices is called in-process on a fake sysfs
// and /dev tree that DeviceTree lays out. The --scan tests run the reader binary with environment
// variables that point its sys, dev, proc and lock roots at temporary directories and map COMn
// names to pseudo-terminals. They check that only the simulator answers and that silent ports cost
// about one timeout in all. They also check that consoles, ports in exclusive mode, flocked ports
// and UUCP-locked ports are skipped and left untouched, while a port the scan opens gets its
// settings back.
void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text << '\n';
}

// The sysfs device links point at directories, so create_directory_symlink is used, after the
// parent directories are created.
void Link(const fs::path& link, const fs::path& target)
{
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink(target, link);
}

// A machine with a 16550 on ttyS0 and ttyS10, an empty ttyS1, an FTDI adapter on ttyUSB0 and a
// board without names on ttyACM0.
class DeviceTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path sys = roots.sys;
        const fs::path dev = roots.dev;
        // ttyS1's type 0 keeps it out of the listing, while ttyS0 and ttyS10, with type 4, are
        // listed as serial ports.
        for (const auto& [name, type] : {std::pair{"ttyS0", "4"}, {"ttyS1", "0"}, {"ttyS10", "4"}}) {
            WriteFile(sys / "class/tty" / name / "type", type);
            WriteFile(dev / name, "");
        }
        // tty0 has a dev file but no type file and no device link.
        WriteFile(sys / "class/tty/tty0/dev", "4:0");   // a console: never listed
        WriteFile(dev / "tty0", "");
        // The identity files sit two levels above the tty directory that the device link points
        // to, so the lister has to walk up from the link to find them.
        const fs::path ftdi = sys / "devices/pci0000:00/usb1/1-1";
        WriteFile(ftdi / "idVendor", "0403");
        WriteFile(ftdi / "idProduct", "6001");
        WriteFile(ftdi / "manufacturer", "FTDI");
        WriteFile(ftdi / "product", "FT232R USB UART");
        WriteFile(ftdi / "1-1:1.0/ttyUSB0/uevent", "");
        Link(sys / "class/tty/ttyUSB0/device", ftdi / "1-1:1.0/ttyUSB0");
        WriteFile(dev / "ttyUSB0", "");
        fs::create_directories(dev / "serial/by-id");
        // A relative by-id link; the listing must resolve it to ttyUSB0 and show it by its by-id
        // name.
        fs::create_symlink("../../ttyUSB0", dev / "serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0");
        // This board has ids but no manufacturer or product files, so it is listed only as
        // vendor:product.
        const fs::path board = sys / "devices/pci0000:00/usb2/2-1";
        WriteFile(board / "idVendor", "2341");
        WriteFile(board / "idProduct", "0043");
        WriteFile(board / "2-1:1.0/uevent", "");
        Link(sys / "class/tty/ttyACM0/device", board / "2-1:1.0");
        WriteFile(dev / "ttyACM0", "");
    }

    TempDirectory dir;
    // Both roots lie inside one temporary directory and are removed with it.
    SystemRoots roots{dir / "sys", dir / "dev"};
};

// comPathOf maps COM numbers to paths. COM1 and COM4 both reach ttyUSB0, the second through its
// by-id name, and are listed together. COM2 is the pty, COM5 a plain file, and COM3 and COM6
// onward do not exist, so none of those add a line. Of the extra paths, only the terminal is
// listed, with its canonical path.
TEST_F(DeviceTree, ListsRealPortsAndNamedPseudoTerminalsWithTheirComPorts)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    const std::string byId = roots.dev + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0";
    const std::string notATerminal = dir / "plain-file";
    WriteFile(notATerminal, "");
    const auto comPathOf = [&](int n) -> std::string {
        switch (n) {
        case 1: return roots.dev + "/ttyUSB0";
        case 2: return pty.SlavePath();
        case 4: return byId;   // the same adapter through its by-id name
        case 5: return notATerminal;
        default: return roots.dev + "/ttyUSB" + std::to_string(n - 1);   // none there
        }
    };
    std::vector<std::string> lines;
    for (const SerialDevice& d : ListSerialDevices(roots, {pty.SlavePath(), notATerminal}, comPathOf))
        lines.push_back(FormatSerialDevice(d));

    const std::string dev = roots.dev;
    EXPECT_EQ(lines, (std::vector<std::string>{
                         dev + "/ttyS0  no COMn  serial port",
                         dev + "/ttyS10  no COMn  serial port",
                         dev + "/ttyUSB0  COM1,COM4  by-id usb-FTDI_FT232R_USB_UART_A1-if00-port0  FTDI FT232R USB UART",
                         dev + "/ttyACM0  no COMn  2341:0043",
                         pty.SlavePath() + "  COM2  pseudo-terminal " + fs::canonical(pty.SlavePath()).string(),
                     }));
}

TEST(ReaderScan, FindsTheModuleAmongSilentPortsWithinAboutOneTimeOut)
{
    // A read of a silent port gives up after about a second; one after the other, the seven
    // silent ports alone would take seven.
    constexpr milliseconds ScanWithin{4000};
    constexpr int SilentPorts = 7;
    ModuleSimulator sim;
    sim.SetScriptedReadings(ScriptedValues());
    ASSERT_TRUE(sim.Start()) << sim.Error();
    std::vector<std::unique_ptr<PtyPair>> silent;
    TempDirectory emptyRoot;
    // Empty sys and dev roots, so the COMn variables are the only source of ports.
    std::vector<std::string> environment{"VEVOZI_SYS_ROOT=" + emptyRoot.Path(), "VEVOZI_DEV_ROOT=" + emptyRoot.Path()};
    for (int i = 0; i < SilentPorts; ++i) {
        silent.push_back(std::make_unique<PtyPair>());
        ASSERT_TRUE(silent.back()->Valid());
        // The simulator in the middle: COM3.
        const int port = i < 2 ? i + 1 : i + 2;
        environment.push_back(ComPortEnvironmentName(port) + "=" + silent.back()->SlavePath());
    }
    environment.push_back(ComPortEnvironmentName(3) + "=" + sim.DevicePath());

    const auto start = steady_clock::now();
    const ProcessResult run = RunTool({Reader, "--scan"}, environment, RunWithin);
    const auto took = steady_clock::now() - start;

    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    const std::vector<std::string> lines = LinesOf(run.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(SilentPorts + 1)) << run.out;
    std::size_t answered = 0;
    for (const std::string& line : lines) {
        if (line.rfind(sim.DevicePath() + "  COM3  ", 0) == 0) {
            ++answered;
            EXPECT_EQ(line.substr(sim.DevicePath().size()),
                      "  COM3  module answered:  230.1 V  70.196 A  1234.5 W  123456 Wh  50.0 Hz  PF 0.98  alarm off");
        } else {
            EXPECT_NE(line.find("  no answer: no reply or reply too short"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(answered, 1u) << run.out;
    EXPECT_LT(took, ScanWithin) << "the ports were probed one after the other";
    // The module received exactly one input-register read: the scan asked it once.
    EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 1u);
}

// "136:5": the device number of a device node.
std::string DeviceNumber(const std::string& path)
{
    struct stat node {};
    ::stat(path.c_str(), &node);
    // Formatted as major:minor, like the last column of a consoles file, which is how the console
    // is named below.
    return std::to_string(::major(node.st_rdev)) + ":" + std::to_string(::minor(node.st_rdev));
}

// Four ptys held by the test's own process stand in for another program's ports: one listed as a
// console, one in exclusive mode, one flocked and one free. Only the free port may be opened and
// written to, and it must get its settings back. The scan exits with ExitFailed because no module
// answers.
TEST(ReaderScan, LeavesConsolesAndPortsOthersHoldAsTheyWereAndGivesTheRestBack)
{
    OthersTerminal console;
    OthersTerminal exclusive;
    OthersTerminal locked;
    OthersTerminal free;
    for (const OthersTerminal* t : {&console, &exclusive, &locked, &free})
        ASSERT_TRUE(t->Valid());
    // Held by the test's process, another program for the reader: one in exclusive mode (which
    // the reader, run as root, could open all the same), one by the lock the port takes.
    ASSERT_EQ(::ioctl(exclusive.Fd(), TIOCEXCL), 0);
    ASSERT_EQ(::flock(locked.Fd(), LOCK_EX | LOCK_NB), 0);
    TempDirectory root;
    // An unrelated tty0 line comes first; the console's entry gives its name below /dev/ and its
    // device number.
    std::ofstream(root / "consoles") << "tty0                 -WU (E  p  )    4:1\n"
                                     << console.Path().substr(std::string("/dev/").size())
                                     << "                -W- (EC p a)    " << DeviceNumber(console.Path()) << "\n";

    const ProcessResult run = RunTool({Reader, "--scan"},
                                      {"VEVOZI_SYS_ROOT=" + root.Path(), "VEVOZI_DEV_ROOT=" + root.Path(),
                                       "VEVOZI_PROC_ROOT=" + root.Path(), "VEVOZI_LOCK_DIRS=" + root.Path(),
                                       ComPortEnvironmentName(1) + "=" + console.Path(),
                                       ComPortEnvironmentName(2) + "=" + exclusive.Path(),
                                       ComPortEnvironmentName(3) + "=" + locked.Path(),
                                       ComPortEnvironmentName(4) + "=" + free.Path()},
                                      RunWithin);

    EXPECT_EQ(run.exitCode, ExitFailed) << run.err;
    EXPECT_EQ(LinesOf(run.out),
              (std::vector<std::string>{
                  console.Path() + "  COM1  skipped: the system console",
                  exclusive.Path() + "  COM2  skipped: another program holds it ('open' failed with the "
                                     "following error: Device or resource busy)",
                  locked.Path() + "  COM3  skipped: another program holds it ('flock' failed with the "
                                  "following error: Device or resource busy)",
                  free.Path() + "  COM4  no answer: no reply or reply too short",
              }));
    EXPECT_EQ(console.Touched(), "");
    for (const OthersTerminal* held : {&exclusive, &locked}) {
        SCOPED_TRACE(held->Path());
        EXPECT_TRUE(held->AsFound());
        EXPECT_TRUE(held->NothingWritten());
    }
    EXPECT_TRUE(free.AsFound()) << "the port the scan opened gets its settings back";
    EXPECT_FALSE(free.NothingWritten()) << "it was asked";
}

// The process id of a process that has ended.
pid_t EndedProcess()
{
    // The child is reaped before the function returns, so its pid names no live process unless the
    // system reuses it, which makes a lock file that names it stale.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A lock in the run directory that names this test's live pid makes the scan skip ttyS0. A lock in
// the var directory that names an ended process is ignored, so ttyS10 is opened. ttyACM0 is
// skipped because the consoles file lists it. VEVOZI_LOCK_DIRS joins the two directories with a
// colon.
TEST_F(DeviceTree, ScanLeavesPortsThatALiveUucpLockOrTheConsoleListNamesAlone)
{
    const TempDirectory run;
    const TempDirectory var;
    // The pid is preceded by spaces, which the reader must skip to read it.
    WriteFile(run / "LCK..ttyS0", "      " + std::to_string(::getpid()));
    WriteFile(var / "LCK..ttyS10", "      " + std::to_string(EndedProcess()));   // stale: ignored
    WriteFile(dir / "proc/consoles", "ttyACM0              -W- (EC p a)  166:0");
    const ProcessResult scan = RunTool({Reader, "--scan"},
                                       {"VEVOZI_SYS_ROOT=" + roots.sys, "VEVOZI_DEV_ROOT=" + roots.dev,
                                        "VEVOZI_PROC_ROOT=" + dir / "proc",
                                        "VEVOZI_LOCK_DIRS=" + run.Path() + ":" + var.Path()},
                                       RunWithin);
    const std::string dev = roots.dev;
    // What is not skipped is opened, and found to be no terminal (the tree's plain files).
    const std::string noTerminal = "not opened: 'tcgetattr' failed with the following error: Inappropriate ioctl for device";
    EXPECT_EQ(LinesOf(scan.out),
              (std::vector<std::string>{
                  dev + "/ttyS0  no COMn  skipped: locked by process " + std::to_string(::getpid()) + " (" +
                      run.Path() + "/LCK..ttyS0)",
                  dev + "/ttyS10  no COMn  " + noTerminal,
                  dev + "/ttyUSB0  no COMn  " + noTerminal,
                  dev + "/ttyACM0  no COMn  skipped: the system console",
              }))
        << scan.err;
}

// A single silent pty as COM1, with empty roots, gives one "no answer" line and ExitFailed,
// because no module was found.
TEST(ReaderScan, SaysSoWhenNoModuleAnswers)
{
    PtyPair silent;
    TempDirectory emptyRoot;
    const ProcessResult run = RunTool({Reader, "--scan"},
                                      {"VEVOZI_SYS_ROOT=" + emptyRoot.Path(), "VEVOZI_DEV_ROOT=" + emptyRoot.Path(),
                                       ComPortEnvironmentName(1) + "=" + silent.SlavePath()},
                                      RunWithin);
    EXPECT_EQ(run.exitCode, ExitFailed);
    EXPECT_EQ(run.out, silent.SlavePath() + "  COM1  no answer: no reply or reply too short\n");
}
} // namespace
