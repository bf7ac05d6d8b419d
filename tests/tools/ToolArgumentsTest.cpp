// Both tools' command lines, parsed without running anything.
#include "cli/ArgumentNumber.h"
#include "reader/ReaderArguments.h"
#include "tools/sim/SimulatorArguments.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace std::chrono;

namespace {
// One reader command line with the number of reads and the interval it must produce.
struct RepeatCase {
    std::vector<std::string> args;
    unsigned reads;
    milliseconds interval;
};

// GoogleTest calls PrintTo to show a parameter in test names and failures; printing the arguments
// keeps a failing case recognisable.
void PrintTo(const RepeatCase& c, std::ostream* os)
{
    for (const std::string& a : c.args)
        *os << a << ' ';
}

class ReaderRepeat : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(ReaderRepeat, ReadsOnceUnlessAskedToRepeat)
{
    const ParsedReaderArguments parsed = ParseReaderArguments(GetParam().args);
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.settings.Reads(), GetParam().reads);
    EXPECT_EQ(parsed.settings.Interval(), GetParam().interval);
}

// Without options the reader reads once every 500 ms; --interval alone means reading until
// stopped, --count makes the run finite, and --listen also means reading until stopped unless
// --count is given.
INSTANTIATE_TEST_SUITE_P(
    IntervalAndCount, ReaderRepeat,
    ::testing::Values(RepeatCase{{}, 1, milliseconds(500)},
                      RepeatCase{{"--interval", "200"}, ReadUntilStopped, milliseconds(200)},
                      RepeatCase{{"--count", "3"}, 3, milliseconds(500)},
                      RepeatCase{{"--count", "3", "--interval", "200"}, 3, milliseconds(200)},
                      // An endpoint serves for as long as it is left running.
                      RepeatCase{{"--listen", "9100"}, ReadUntilStopped, milliseconds(500)},
                      RepeatCase{{"--listen", "9100", "--count", "3"}, 3, milliseconds(500)}));

// A text, the inclusive range it must fall in, and the expected number; an empty value means the
// text must be refused.
struct NumberCase {
    const char* text;
    unsigned long min;
    unsigned long max;
    std::optional<unsigned long> value;
};

TEST(ArgumentNumber, IsDecimalOrHexadecimalWithinItsRange)
{
    // Leading zeros stay decimal, so "010" is 10 and "08" is 8, while 0x or 0X switches to hex;
    // "0x" with no digits, empty text, signs, exponents and values past max are refused, and
    // 4294967296 is one past its max; 18446744073709551616 is 2^64, which no unsigned long of 64
    // bits or fewer can hold, so it must be refused as an overflow.
    const NumberCase cases[] = {
        {"10", 0, 100, 10},          {"010", 0, 100, 10},  {"08", 0, 100, 8},   {"0x10", 0, 100, 16},
        {"0X1f", 0, 100, 31},        {"0x", 0, 100, {}},   {"", 0, 100, {}},    {"5", 0, 3, {}},
        {"0", 1, 100, {}},           {"-1", 0, 100, {}},   {"1e3", 0, 5000, {}}, {"4294967296", 0, 4294967295UL, {}},
        {"18446744073709551616", 0, ~0UL, {}},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(ParseArgumentNumber(c.text, c.min, c.max), c.value) << "'" << c.text << "' in " << c.min << ".." << c.max;
}

// The decimal-only parser keeps leading zeros decimal and accepts the upper bound itself, but
// refuses a 0x prefix, a plus sign and a leading space.
TEST(ArgumentNumber, DecimalOnlyRefusesHexadecimal)
{
    EXPECT_EQ(ParseDecimalNumber("010", 1, 247), 10u);
    EXPECT_EQ(ParseDecimalNumber("247", 1, 247), 247u);
    EXPECT_EQ(ParseDecimalNumber("0x10", 1, 247), std::nullopt);
    EXPECT_EQ(ParseDecimalNumber("+5", 1, 247), std::nullopt);
    EXPECT_EQ(ParseDecimalNumber(" 5", 1, 247), std::nullopt);
}

// Through the reader's options "010" is 10 reads and "08" is 8 ms, never octal.
TEST(ReaderArguments, NumbersAreDecimalWithoutOctal)
{
    const ParsedReaderArguments parsed = ParseReaderArguments({"--count", "010", "--interval", "08"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.settings.Reads(), 10u);
    EXPECT_EQ(parsed.settings.Interval(), milliseconds(8));
}

TEST(ReaderArguments, TakesFormatTraceAndFailureLimit)
{
    const ParsedReaderArguments parsed = ParseReaderArguments({"--json", "--trace", "--max-failures", "5"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.settings.format, OutputFormat::Json);
    EXPECT_TRUE(parsed.settings.trace);
    EXPECT_EQ(parsed.settings.maxFailures, 5u);
    // Without --max-failures the reader keeps trying after any number of failed reads.
    EXPECT_EQ(ParseReaderArguments({}).settings.maxFailures, NeverGiveUp);
}

// One --listen value with the host and port it must split into.
struct ListenCase {
    const char* text;
    const char* host;
    uint16_t port;
};

// Serving beyond this machine is the user's explicit choice.
TEST(ReaderArguments, ListensOnThisMachineUnlessAnAddressIsGiven)
{
    const ListenCase cases[] = {
        {"9100", "127.0.0.1", 9100},
        {"0.0.0.0:9100", "0.0.0.0", 9100},
        {"[::]:9101", "::", 9101},
        {"meter.local:80", "meter.local", 80},
    };
    for (const ListenCase& c : cases) {
        // --influx is added so each case also checks that --listen leaves the chosen format alone.
        const ParsedReaderArguments parsed = ParseReaderArguments({"--listen", c.text, "--influx"});
        ASSERT_EQ(parsed.error, "") << c.text;
        ASSERT_TRUE(parsed.settings.listen.has_value()) << c.text;
        EXPECT_EQ(parsed.settings.listen->host, c.host) << c.text;
        EXPECT_EQ(parsed.settings.listen->port, c.port) << c.text;
        EXPECT_EQ(parsed.settings.format, OutputFormat::Influx);
    }
    EXPECT_FALSE(ParseReaderArguments({}).settings.listen.has_value());
}

TEST(ReaderArguments, TakesPortDeviceBaudAndCsv)
{
    const ParsedReaderArguments parsed =
        ParseReaderArguments({"--port", "12", "--device", "/dev/ttyS0", "--baud", "19200", "--csv"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.settings.port, 12);
    EXPECT_EQ(parsed.settings.device, "/dev/ttyS0");
    EXPECT_EQ(parsed.settings.baudRate, 19200);
    EXPECT_EQ(parsed.settings.format, OutputFormat::Csv);
}

// The first element picks the parser: "sim" goes to the simulator's, anything else to the
// reader's; the rest are the arguments.
class BadCommandLine : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BadCommandLine, IsRefusedWithAReason)
{
    const std::vector<std::string>& args = GetParam();
    const bool simulator = args.front() == "sim";
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    const std::string error =
        simulator ? ParseSimulatorArguments(rest).error : ParseReaderArguments(rest).error;
    EXPECT_NE(error, "");
    // An error must fit on one line so the tool can print it as a single message.
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
}

// A reader command line with the exact error text it must produce.
struct ReaderErrorCase {
    std::vector<std::string> args;
    const char* error;
};

void PrintTo(const ReaderErrorCase& c, std::ostream* os)
{
    for (const std::string& a : c.args)
        *os << a << ' ';
}

class ReaderCommandLineError : public ::testing::TestWithParam<ReaderErrorCase> {};

TEST_P(ReaderCommandLineError, SaysWhatIsWrong)
{
    EXPECT_EQ(ParseReaderArguments(GetParam().args).error, GetParam().error);
}

// Options may be given once; output formats and the one-shot modes exclude each other; an option
// followed by another option lacks its value; a --listen port must be 1 to 65535, an empty host
// before the colon must be named, and a bare IPv6 address needs brackets; 86400001 is one past the
// largest interval allowed.
INSTANTIATE_TEST_SUITE_P(
    Reader, ReaderCommandLineError,
    ::testing::Values(ReaderErrorCase{{"--count", "3", "--count", "4"}, "--count given twice"},
                      ReaderErrorCase{{"--csv", "--csv"}, "--csv given twice"},
                      ReaderErrorCase{{"--csv", "--json"}, "--csv, --json and --influx exclude each other"},
                      ReaderErrorCase{{"--influx", "--csv"}, "--csv, --json and --influx exclude each other"},
                      ReaderErrorCase{{"--json", "--influx"}, "--csv, --json and --influx exclude each other"},
                      ReaderErrorCase{{"--listen", "9100", "--listen", "9101"}, "--listen given twice"},
                      ReaderErrorCase{{"--listen", ""}, "'' is no value for --listen"},
                      ReaderErrorCase{{"--listen", "0"}, "--listen '0': the port is no number from 1 to 65535"},
                      ReaderErrorCase{{"--listen", "0.0.0.0"},
                                      "--listen '0.0.0.0': the port is no number from 1 to 65535"},
                      ReaderErrorCase{{"--listen", ":9100"},
                                      "--listen ':9100': name the address: 0.0.0.0:PORT for every interface, "
                                      "127.0.0.1:PORT or PORT for this machine only"},
                      ReaderErrorCase{{"--listen", "::1:9100"},
                                      "--listen '::1:9100': an IPv6 address goes in brackets, e.g. [::1]:9100"},
                      ReaderErrorCase{{"--help", "--version"}, "--help, --version, --list-ports and --scan exclude each other"},
                      ReaderErrorCase{{"--list-ports", "--scan"}, "--help, --version, --list-ports and --scan exclude each other"},
                      ReaderErrorCase{{"--device", "--csv"}, "--device needs a value"},
                      ReaderErrorCase{{"--interval"}, "--interval needs a value"},
                      ReaderErrorCase{{"--interval", "0"}, "'0' is no value for --interval"},
                      ReaderErrorCase{{"--interval", "86400001"}, "'86400001' is no value for --interval"},
                      ReaderErrorCase{{"--interval", "99999999999999999999999"},
                                      "'99999999999999999999999' is no value for --interval"},
                      ReaderErrorCase{{"--count", " 5"}, "' 5' is no value for --count"},
                      ReaderErrorCase{{"--count", "+5"}, "'+5' is no value for --count"},
                      ReaderErrorCase{{"--count", "5x"}, "'5x' is no value for --count"},
                      ReaderErrorCase{{"--max-failures", "-1"}, "'-1' is no value for --max-failures"},
                      // The reader's numbers are decimal only: 0x10 would be sixteen to some, ten
                      // to others.
                      ReaderErrorCase{{"--count", "0x10"}, "'0x10' is no value for --count"},
                      ReaderErrorCase{{"--interval", "0X10"}, "'0X10' is no value for --interval"},
                      ReaderErrorCase{{"--port", "0x1"}, "'0x1' is no value for --port"},
                      ReaderErrorCase{{"--baud", "0x2580"}, "'0x2580' is no value for --baud"},
                      ReaderErrorCase{{"--mqtt", "mqtt://broker", "--mqtt-queue", "0x10"},
                                      "'0x10' is no value for --mqtt-queue"},
                      // What the user typed comes back escaped: it must not steer the terminal.
                      ReaderErrorCase{{"--count", "\x1b[31m"}, "'\\x1B[31m' is no value for --count"},
                      ReaderErrorCase{{"--\x1b[2J"}, "unknown option '--\\x1B[2J'"},
                      ReaderErrorCase{{"--baud", "9600\r\xC0\x9B"}, "'9600\\x0D\\xC0\\x9B' is no value for --baud"}));

// Each option line of the usage text must name an option the parser knows, and its description
// must start by column 20 so help2man can read the table.
TEST(ReaderUsage, IsMadeForHelp2manFromTheOptionsTheParserTakes)
{
    const std::vector<std::string> lines = [] {
        std::vector<std::string> all;
        std::istringstream in(ReaderUsage());
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        return all;
    }();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Usage: vevozi-read [options]");
    for (const std::string& line : lines) {
        if (line.rfind("  --", 0) != 0)
            continue;
        // "  --interval MS      read every ...": the option, its value's name, two spaces, the text.
        const std::string name = line.substr(2, line.find(' ', 2) - 2);
        // Given alone, an option that takes a value fails with "needs a value", so only an unknown
        // name matches "unknown option".
        EXPECT_EQ(ParseReaderArguments({name}).error.find("unknown option"), std::string::npos) << line;
        // The first double space after the option marks where the description starts; a line with
        // the value name alone has none and passes.
        const std::size_t text = line.find("  ", 2);
        EXPECT_TRUE(text == std::string::npos || text <= 20) << "the text starts in its column: " << line;
    }
    // These option lines must appear verbatim; the ones ending in a newline carry their
    // description on the next line.
    for (const char* option : {"\n  --address LIST ", "\n  --name ADDRESS=NAME\n", "\n  --config FILE ",
                               "\n  --influx ", "\n  --listen ADDR:PORT ",
                               "\n  --mqtt-password-file FILE\n", "\n  --help "})
        EXPECT_NE(ReaderUsage().find(option), std::string::npos) << option;
}

TEST(SimulatorArguments, EchoAFaultValueEscaped)
{
    // The simulator's parser escapes what the user typed just as the reader's does.
    EXPECT_EQ(ParseSimulatorArguments({"--fault", "\x1b[31m"}).error, "'\\x1B[31m' is no value for --fault");
}

// Ports 0 and 256, a rate the reader does not offer, a count of 0, a negative interval, an empty
// device, a missing value and an unknown option are each refused.
INSTANTIATE_TEST_SUITE_P(
    Reader, BadCommandLine,
    ::testing::Values(std::vector<std::string>{"read", "--port", "0"},
                      std::vector<std::string>{"read", "--port", "256"},
                      std::vector<std::string>{"read", "--baud", "230400"},  // not a rate the reader offers
                      std::vector<std::string>{"read", "--baud", "9601"},
                      std::vector<std::string>{"read", "--count", "0"},
                      std::vector<std::string>{"read", "--interval", "-5"},
                      std::vector<std::string>{"read", "--device", ""},
                      std::vector<std::string>{"read", "--count"},
                      std::vector<std::string>{"read", "--verbose"}));

// Fault kinds need their value, and value 0 or values past their range are refused; addresses must
// lie in 1 to 247 and form a list of decimals or ascending ranges without gaps, spaces, empty
// items or repeats, including overlaps such as 1-3,2; the fault modifiers need a --fault and
// --fault-address must be one of the listed addresses.
INSTANTIATE_TEST_SUITE_P(
    Simulator, BadCommandLine,
    ::testing::Values(std::vector<std::string>{"sim", "--fault", "exception"},
                      std::vector<std::string>{"sim", "--fault", "exception:0"},
                      std::vector<std::string>{"sim", "--fault", "silent:3"},
                      std::vector<std::string>{"sim", "--fault", "loud"},
                      std::vector<std::string>{"sim", "--fault", "function:256"},
                      std::vector<std::string>{"sim", "--fault", "bytecount:251"},
                      std::vector<std::string>{"sim", "--fault", "badexception:0"},
                      std::vector<std::string>{"sim", "--fault-count", "2"},
                      std::vector<std::string>{"sim", "--address", "248"},
                      std::vector<std::string>{"sim", "--address", "0"},
                      std::vector<std::string>{"sim", "--address", "0x10"},
                      std::vector<std::string>{"sim", "--address", "5-3"},
                      std::vector<std::string>{"sim", "--address", "1,,2"},
                      std::vector<std::string>{"sim", "--address", "1,"},
                      std::vector<std::string>{"sim", "--address", "1-"},
                      std::vector<std::string>{"sim", "--address", "1-2-3"},
                      std::vector<std::string>{"sim", "--address", "1 2"},
                      std::vector<std::string>{"sim", "--address", "1,1"},
                      std::vector<std::string>{"sim", "--address", "1-3,2"},
                      std::vector<std::string>{"sim", "--fault-address", "1"},
                      std::vector<std::string>{"sim", "--fault", "silent", "--fault-address", "0x01"},
                      std::vector<std::string>{"sim", "--address", "1,2", "--fault", "silent", "--fault-address", "3"},
                      std::vector<std::string>{"sim", "--alarm", "maybe"},
                      std::vector<std::string>{"sim", "--baud", "0"},
                      // Counts, times and speeds are decimal; only codes may be written 0x.
                      std::vector<std::string>{"sim", "--baud", "0x2580"},
                      std::vector<std::string>{"sim", "--fault", "silent", "--fault-count", "0x10"},
                      std::vector<std::string>{"sim", "--fault", "delay:0x100"},
                      std::vector<std::string>{"sim", "--fault", "noise:0x3"},
                      std::vector<std::string>{"sim", "--fault", "bytecount:0x10"}));

// A --fault text with the kind and value it must parse to.
struct FaultTextCase {
    const char* text;
    FaultKind kind;
    unsigned value;
};

void PrintTo(const FaultTextCase& c, std::ostream* os) { *os << c.text; }

class SimulatorFaultText : public ::testing::TestWithParam<FaultTextCase> {};

TEST_P(SimulatorFaultText, NamesTheFaultAndItsValue)
{
    const ParsedSimulatorArguments parsed = ParseSimulatorArguments({"--fault", GetParam().text});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.settings.fault.kind, GetParam().kind);
    EXPECT_EQ(parsed.settings.fault.value, GetParam().value);
}

// Fault codes may be written in hex: "exception:0x0B" gives 11; "function:0" and "bytecount:0" are
// accepted, unlike "exception:0".
INSTANTIATE_TEST_SUITE_P(Kinds, SimulatorFaultText,
                         ::testing::Values(FaultTextCase{"silent", FaultKind::Silent, 0},
                                           FaultTextCase{"short", FaultKind::ShortReply, 0},
                                           FaultTextCase{"badcrc", FaultKind::BadCrc, 0},
                                           FaultTextCase{"exception:4", FaultKind::Exception, 4},
                                           FaultTextCase{"delay:250", FaultKind::Delay, 250},
                                           FaultTextCase{"noise:3", FaultKind::Noise, 3},
                                           FaultTextCase{"function:3", FaultKind::WrongFunction, 3},
                                           FaultTextCase{"function:0", FaultKind::WrongFunction, 0},
                                           FaultTextCase{"bytecount:0", FaultKind::WrongByteCount, 0},
                                           FaultTextCase{"bytecount:250", FaultKind::WrongByteCount, 250},
                                           FaultTextCase{"badexception:2", FaultKind::BadException, 2},
                                           FaultTextCase{"exception:0x0B", FaultKind::Exception, 11},
                                           FaultTextCase{"function:0x83", FaultKind::WrongFunction, 0x83}));

TEST(SimulatorArguments, LimitsTheFaultAndSetsTheModule)
{
    // An empty --link is accepted as given, and --fault-function takes hex because it is a code.
    const ParsedSimulatorArguments parsed =
        ParseSimulatorArguments({"--link", "", "--baud", "1200", "--pace", "--address", "17", "--alarm", "on",
                                 "--fault", "silent", "--fault-count", "2", "--fault-function", "0x10"});
    ASSERT_EQ(parsed.error, "");
    const SimulatorSettings& s = parsed.settings;
    EXPECT_EQ(s.options.linkPath, "");
    EXPECT_EQ(s.options.baudRate, 1200);
    EXPECT_TRUE(s.options.paceLine);
    EXPECT_EQ(s.options.addresses, std::vector<uint8_t>{17});
    EXPECT_EQ(s.alarm, AlarmMode::ForcedOn);
    EXPECT_EQ(s.fault.replies, 2u);
    EXPECT_EQ(s.fault.onlyFunction, uint8_t{0x10});
}

struct AddressListCase {
    const char* text;
    std::vector<uint8_t> addresses;
};

void PrintTo(const AddressListCase& c, std::ostream* os) { *os << c.text; }

class SimulatorAddressList : public ::testing::TestWithParam<AddressListCase> {};

TEST_P(SimulatorAddressList, PutsOneModuleAtEachAddress)
{
    const ParsedSimulatorArguments parsed = ParseSimulatorArguments({"--address", GetParam().text});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.settings.options.addresses, GetParam().addresses);
}

// The list keeps the given order, so "247,1" stays 247 then 1; ranges expand inclusively, so "5-8"
// gives four addresses and "9-9" one.
INSTANTIATE_TEST_SUITE_P(Lists, SimulatorAddressList,
                         ::testing::Values(AddressListCase{"5", {5}}, AddressListCase{"010", {10}},
                                           AddressListCase{"1,3,5-8", {1, 3, 5, 6, 7, 8}},
                                           AddressListCase{"247,1", {247, 1}},
                                           AddressListCase{"9-9", {9}}));

// 1-247 spans the whole bus, 247 modules, and a fault can target any one of them.
TEST(SimulatorArguments, TakesTheWholeBusAndAFaultOnOneModule)
{
    const ParsedSimulatorArguments parsed =
        ParseSimulatorArguments({"--address", "1-247", "--fault", "silent", "--fault-address", "200"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.settings.options.addresses.size(), 247u);
    EXPECT_EQ(parsed.settings.options.addresses.back(), 247);
    EXPECT_EQ(parsed.settings.faultAddress, uint8_t{200});
}

// A repeat names the address, a --fault-address outside the list names itself, and a modifier
// without --fault names all three modifiers.
TEST(SimulatorArguments, SayWhatIsWrongWithTheBus)
{
    EXPECT_EQ(ParseSimulatorArguments({"--address", "1-3,2"}).error, "--address: address 2 given twice");
    EXPECT_EQ(ParseSimulatorArguments({"--address", "1,2", "--fault", "short", "--fault-address", "3"}).error,
              "--fault-address 3 is no address of --address");
    EXPECT_EQ(ParseSimulatorArguments({"--fault-address", "1"}).error,
              "--fault-count, --fault-function and --fault-address need a --fault");
}

// With no options the simulator links the training path, does not pace the line, injects no fault
// and plays one module at address 1.
TEST(SimulatorArguments, DefaultsToTheTrainingLink)
{
    const ParsedSimulatorArguments parsed = ParseSimulatorArguments({});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.settings.options.linkPath, "/tmp/vevozi-sim/COM1");
    EXPECT_FALSE(parsed.settings.options.paceLine);
    EXPECT_EQ(parsed.settings.fault.kind, FaultKind::None);
    EXPECT_EQ(parsed.settings.options.addresses, std::vector<uint8_t>{1}) << "one module, at address 1";
    EXPECT_EQ(parsed.settings.faultAddress, std::nullopt);
}
} // namespace
