// The program's command line and the display check, as the start reads them before any window
// toolkit exists.
#include "Version.h"
#include "app/DisplayCheck.h"
#include "app/StartOptions.h"
#include "tests/support/QtGtestPrinters.h"

#include <gtest/gtest.h>

namespace {
using Action = StartOptions::Action;

// One row of the command-line table: the arguments after the program's name, and the action,
// preselected port, address and part of the text that ParseStartOptions must give for them.
struct CommandLine {
    const char* name;
    QStringList arguments;   // after the program's name
    Action action;
    // The expected preselectedPort; nullopt both when no port is given and when the line is
    // refused, as in PortZero.
    std::optional<uint8_t> port;
    const char* textHas;     // part of the text, for the actions that have one
    // Defaulted so that rows about the port need not name an address; every row is still checked
    // against options.address.
    std::optional<uint8_t> address = std::nullopt;
};

// Googletest prints a parameter through this overload, so a failing row shows its name rather than
// the struct's bytes.
void PrintTo(const CommandLine& c, std::ostream* out)
{
    *out << c.name;
}

class StartCommandLine : public testing::TestWithParam<CommandLine> {};

// Runs once for each row below, with the row from GetParam().
TEST_P(StartCommandLine, ChoosesWhatTheProgramDoes)
{
    const CommandLine& c = GetParam();
    // The parser gets the whole argument list with the program's path first, so a path is put
    // before the row's arguments.
    const StartOptions options = ParseStartOptions(QStringList{QStringLiteral("/usr/bin/vevozi")} + c.arguments);
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.preselectedPort, c.port);
    EXPECT_EQ(options.address, c.address);
    // On a failure the whole text is printed, so a changed wording is easy to see.
    EXPECT_TRUE(options.text.contains(QString::fromUtf8(c.textHas))) << options.text.toStdString();
}

// Ports run from 1 to 12 and addresses from 1 to 247, read only as plain decimal: "010" is 10,
// while "0x10", "+7", " 7" and "3,7" are refused. An escape character the user typed comes back as
// the four characters \x1B. --help wins over an otherwise refused --port 99, and then no port is
// kept. Qt's own options such as -platform and -style are taken with their values and passed by,
// but -style with no value is refused. The last argument names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    StartOptions, StartCommandLine,
    testing::Values(
        CommandLine{"Nothing", {}, Action::RunWindow, std::nullopt, ""},
        CommandLine{"PortFirst", {"--port", "1"}, Action::RunWindow, 1, ""},
        CommandLine{"PortLast", {"--port", "12"}, Action::RunWindow, 12, ""},
        CommandLine{"PortWithEquals", {"--port=7"}, Action::RunWindow, 7, ""},
        CommandLine{"PortSingleDash", {"-port", "5"}, Action::RunWindow, 5, ""},
        CommandLine{"PortZero", {"--port", "0"}, Action::Refuse, std::nullopt, "from 1 to 12, not '0'"},
        CommandLine{"PortPastTheList", {"--port", "13"}, Action::Refuse, std::nullopt, "not '13'"},
        CommandLine{"PortNotANumber", {"--port", "COM3"}, Action::Refuse, std::nullopt, "not 'COM3'"},
        CommandLine{"PortNegative", {"--port", "-1"}, Action::Refuse, std::nullopt, "not '-1'"},
        CommandLine{"PortWithoutValue", {"--port"}, Action::Refuse, std::nullopt, "Missing value after '--port'"},
        CommandLine{"UnknownOption", {"--colour"}, Action::Refuse, std::nullopt, "Unknown option 'colour'"},
        CommandLine{"StrayArgument", {"COM3"}, Action::Refuse, std::nullopt, "Unexpected argument 'COM3'"},
        // What the user typed comes back escaped: it must not recolour or move a terminal.
        CommandLine{"PortWithAnEscape", {"--port", "\x1b[31m"}, Action::Refuse, std::nullopt, "not '\\x1B[31m'"},
        CommandLine{"UnknownOptionWithAnEscape", {"--\x1b[2J"}, Action::Refuse, std::nullopt,
                    "Unknown option '\\x1B[2J'"},
        CommandLine{"StrayArgumentWithAnEscape", {"\x1b]0;title\x07"}, Action::Refuse, std::nullopt,
                    "Unexpected argument '\\x1B]0;title\\x07'"},
        CommandLine{"AddressFirst", {"--address", "1"}, Action::RunWindow, std::nullopt, "", 1},
        CommandLine{"AddressLast", {"--address", "247"}, Action::RunWindow, std::nullopt, "", 247},
        CommandLine{"AddressWithEquals", {"--address=42", "--port", "2"}, Action::RunWindow, 2, "", 42},
        CommandLine{"AddressLeadingZeroIsDecimal", {"--address", "010"}, Action::RunWindow, std::nullopt, "", 10},
        CommandLine{"AddressZero", {"--address", "0"}, Action::Refuse, std::nullopt,
                    "--address takes a module address from 1 to 247 (decimal), not '0'."},
        CommandLine{"AddressPastTheLast", {"--address", "248"}, Action::Refuse, std::nullopt, "not '248'"},
        CommandLine{"AddressInHexadecimal", {"--address", "0x10"}, Action::Refuse, std::nullopt, "not '0x10'"},
        CommandLine{"AddressWithASign", {"--address", "+7"}, Action::Refuse, std::nullopt, "not '+7'"},
        CommandLine{"AddressWithASpace", {"--address", " 7"}, Action::Refuse, std::nullopt, "not ' 7'"},
        CommandLine{"AddressList", {"--address", "3,7"}, Action::Refuse, std::nullopt, "not '3,7'"},
        CommandLine{"AddressF8", {"--address", "F8"}, Action::Refuse, std::nullopt, "not 'F8'"},
        CommandLine{"AddressWithoutValue", {"--address"}, Action::Refuse, std::nullopt,
                    "Missing value after '--address'"},
        CommandLine{"Help", {"--help"}, Action::ShowHelp, std::nullopt, "Usage: vevozi [options]\n"},
        CommandLine{"HelpNamesTheAddress", {"--help"}, Action::ShowHelp, std::nullopt, "--address <N>"},
        CommandLine{"HelpShort", {"-h"}, Action::ShowHelp, std::nullopt, "--port <N>"},
        CommandLine{"HelpWinsOverABadPort", {"--port", "99", "--help"}, Action::ShowHelp, std::nullopt, "--version"},
        CommandLine{"Version", {"--version"}, Action::ShowVersion, std::nullopt, "vevozi "},
        CommandLine{"VersionShort", {"-v"}, Action::ShowVersion, std::nullopt, "vevozi "},
        CommandLine{"QtPlatformPassesThrough", {"-platform", "offscreen", "--port", "3"}, Action::RunWindow, 3, ""},
        CommandLine{"QtsStandardOptionsPassThrough",
                    {"-style", "fusion", "-stylesheet", "dark.qss", "-reverse", "-platform", "offscreen", "--port", "4"},
                    Action::RunWindow, 4, ""},
        CommandLine{"QtStyleWithEquals", {"-style=windows", "-widgetcount"}, Action::RunWindow, std::nullopt, ""},
        CommandLine{"QtStyleWithoutValue", {"-style"}, Action::Refuse, std::nullopt, "Missing value after '-style'"}),
    [](const testing::TestParamInfo<CommandLine>& row) { return std::string(row.param.name); });

TEST(StartOptions, VersionIsTheProjectsOneLine)
{
    // --version ends parsing with the version line in text.
    const QString version = ParseStartOptions({QStringLiteral("vevozi"), QStringLiteral("--version")}).text;
    // The whole text must match exactly, including the one trailing newline.
    EXPECT_EQ(version, QStringLiteral("vevozi %1\n").arg(QLatin1String(VevoziVersion)));
}

// Qt's options are accepted but kept out of the help, which points headless users to vevozi-read
// and the VEVOZI_COM<n> variables instead.
TEST(StartOptions, HelpNamesTheReaderForHeadlessUseAndHidesQtsPlatformOption)
{
    const QString help = ParseStartOptions({QStringLiteral("vevozi"), QStringLiteral("--help")}).text;
    EXPECT_TRUE(help.contains(QStringLiteral("vevozi-read"))) << help.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("VEVOZI_COM<n>"))) << help.toStdString();
    EXPECT_FALSE(help.contains(QStringLiteral("platform"))) << help.toStdString();
    EXPECT_FALSE(help.contains(QStringLiteral("stylesheet"))) << help.toStdString();
}

TEST(StartOptions, KeepsQtsPlatformForTheDisplayCheck)
{
    // The value of -platform is kept, not only skipped, so that the display check can weigh it.
    const StartOptions options = ParseStartOptions(
        {QStringLiteral("vevozi"), QStringLiteral("-platform"), QStringLiteral("vnc:size=800x600")});
    EXPECT_EQ(options.platform, QStringLiteral("vnc:size=800x600"));
}

// One display case: the environment is given as an X11 display, a Wayland display and a platform
// list, as the rows fill it, plus the -platform argument and whether a window can be shown.
struct Display {
    const char* name;
    DisplayEnvironment environment;
    const char* platformArgument;
    bool canShow;
};

void PrintTo(const Display& c, std::ostream* out)
{
    *out << c.name;
}

class DisplayCheck : public testing::TestWithParam<Display> {};

TEST_P(DisplayCheck, TellsWhetherQtCanShowTheWindow)
{
    const Display& c = GetParam();
    // CanShowWindow decides from these values alone, before any Qt application exists.
    EXPECT_EQ(CanShowWindow(c.environment, c.platformArgument), c.canShow);
}

// A platform list separated by ';' can show if any entry can: "xcb;offscreen" can through
// offscreen, while "wayland;xcb" with no display set cannot. xcb needs the X11 display and wayland
// needs its own display, so either one alone is not enough. A -platform argument replaces the
// variable, so "xcb" with no X11 display cannot show even though the variable says offscreen.
INSTANTIATE_TEST_SUITE_P(
    StartOptions, DisplayCheck,
    testing::Values(
        Display{"NothingSet", {"", "", ""}, "", false},
        Display{"X11", {":0", "", ""}, "", true},
        Display{"Wayland", {"", "wayland-0", ""}, "", true},
        Display{"Offscreen", {"", "", "offscreen"}, "", true},
        Display{"MinimalWithArguments", {"", "", "minimal:enable_fonts"}, "", true},
        Display{"Vnc", {"", "", "vnc"}, "", true},
        Display{"XcbWithoutDisplay", {"", "wayland-0", "xcb"}, "", false},
        Display{"XcbWithDisplay", {":1", "", "xcb"}, "", true},
        Display{"WaylandWithoutItsDisplay", {":0", "", "wayland"}, "", false},
        Display{"WaylandEglWithItsDisplay", {"", "wayland-1", "wayland-egl"}, "", true},
        Display{"FallsBackToOffscreen", {"", "", "xcb;offscreen"}, "", true},
        Display{"NoFallbackCanShow", {"", "", "wayland;xcb"}, "", false},
        Display{"ArgumentWinsOverVariable", {"", "", "offscreen"}, "xcb", false},
        Display{"ArgumentAlone", {"", "", ""}, "offscreen", true}),
    [](const testing::TestParamInfo<Display>& row) { return std::string(row.param.name); });

// The message shown when no window can be shown must stay on one line and send the user to
// vevozi-read.
TEST(StartOptions, NoDisplayMessageIsOneLineNamingTheReader)
{
    // Copied into a std::string so that find and npos can check it.
    const std::string message = NoDisplayMessage;
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_NE(message.find("vevozi-read"), std::string::npos);
}
} // namespace
