// The modules of a bus on the reader's command line and in its configuration file: address
// lists, names, and every mistake said with where it is.
#include "reader/MqttSink.h"
#include "reader/ReaderArguments.h"
#include "tests/support/TempDirectory.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {
// The modules' addresses in the order the settings hold them.
std::vector<int> AddressesOf(const ReaderSettings& s)
{
    std::vector<int> addresses;
    for (const BusModule& m : s.modules)
        addresses.push_back(m.address);
    return addresses;
}

struct ListCase {
    const char* list;
    std::vector<int> addresses;   // empty: refused
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << "'" << c.list << "'"; }

class AddressList : public ::testing::TestWithParam<ListCase> {};

// A refused list gives exactly "'<list>' is no value for --address", with the list quoted as
// given.
TEST_P(AddressList, ReadsTheModulesInTheOrderGivenEachOnce)
{
    const ListCase& c = GetParam();
    const ParsedReaderArguments parsed = ParseReaderArguments({"--address", c.list});
    if (c.addresses.empty()) {
        EXPECT_EQ(parsed.error, "'" + std::string(c.list) + "' is no value for --address");
        return;
    }
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(AddressesOf(parsed.settings), c.addresses);
}

// Every whole number from first to last, both included.
std::vector<int> Range(int first, int last)
{
    std::vector<int> v;
    for (int a = first; a <= last; ++a)
        v.push_back(a);
    return v;
}

// Addresses are decimal numbers from 1 to 247, and ranges must run upward; the modules keep the
// order the list gives. An address that turns up twice, even inside a later range as in "1,2-4,3",
// refuses the whole list.
INSTANTIATE_TEST_SUITE_P(
    Lists, AddressList,
    ::testing::Values(ListCase{"1", {1}}, ListCase{"1,3,5-8", {1, 3, 5, 6, 7, 8}}, ListCase{"7,2", {7, 2}},
                      ListCase{"010", {10}},   // decimal, leading zero and all
                      ListCase{"4-4", {4}}, ListCase{"1-247", Range(1, 247)},
                      ListCase{"247,1-3", {247, 1, 2, 3}},
                      // Out of range, not decimal, not a list.
                      ListCase{"0", {}}, ListCase{"248", {}}, ListCase{"1-248", {}}, ListCase{"0x05", {}},
                      ListCase{"", {}}, ListCase{"1,", {}}, ListCase{",1", {}}, ListCase{"1,,2", {}},
                      ListCase{"1--3", {}}, ListCase{"-3", {}}, ListCase{"3-", {}}, ListCase{"1 ,2", {}},
                      ListCase{"5-3", {}},   // a range that runs down
                      // An address twice: two reads a round of one module.
                      ListCase{"1,1", {}}, ListCase{"1,2-4,3", {}}, ListCase{"1-3,2-5", {}}));

// With no --address there are no modules in the settings at all.
TEST(ReaderModules, WithoutAnAddressTheOneModuleOnTheLine)
{
    const ParsedReaderArguments parsed = ParseReaderArguments({"--csv"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.settings.modules.empty());
}

// A --name given before --address still reaches its module; a module with no name gets an empty
// name, and ModuleText then gives only its address.
TEST(ReaderModules, NamesGoToTheirModulesWhereverTheyStand)
{
    const ParsedReaderArguments parsed =
        ParseReaderArguments({"--name", "5=heat_pump", "--address", "1,3,5", "--name", "1=Kitchen-2"});
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.settings.modules.size(), 3u);
    EXPECT_EQ(parsed.settings.modules[0].name, "Kitchen-2");
    EXPECT_EQ(parsed.settings.modules[1].name, "");
    EXPECT_EQ(parsed.settings.modules[2].name, "heat_pump");
    EXPECT_EQ(ModuleText(parsed.settings.modules[0]), "Kitchen-2 (address 1)");
    EXPECT_EQ(ModuleText(parsed.settings.modules[1]), "address 3");
}

struct ErrorCase {
    std::vector<std::string> args;
    const char* error;
};

// Prints the case as its arguments, each followed by a space.
void PrintTo(const ErrorCase& c, std::ostream* os)
{
    for (const std::string& a : c.args)
        *os << a << ' ';
}

class ModulesError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ModulesError, SaysWhatIsWrong)
{
    EXPECT_EQ(ParseReaderArguments(GetParam().args).error, GetParam().error);
}

// A --name value must be an address from 1 to 247 in decimal, "=", and a name without spaces or
// slashes. An address that is not in --address gets its own message, and so do an address named
// twice and a name used twice.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ModulesError,
    ::testing::Values(
        ErrorCase{{"--address", "1", "--address", "2"}, "--address given twice"},
        ErrorCase{{"--address", "1-3", "--name", "3="}, "'3=' is no value for --name"},
        ErrorCase{{"--address", "1-3", "--name", "=x"}, "'=x' is no value for --name"},
        ErrorCase{{"--address", "1-3", "--name", "3"}, "'3' is no value for --name"},
        ErrorCase{{"--address", "1-3", "--name", "3=two words"}, "'3=two words' is no value for --name"},
        ErrorCase{{"--address", "1-3", "--name", "3=a/b"}, "'3=a/b' is no value for --name"},
        ErrorCase{{"--address", "1-3", "--name", "0x3=a"}, "'0x3=a' is no value for --name"},
        ErrorCase{{"--address", "1-3", "--name", "248=a"}, "'248=a' is no value for --name"},
        ErrorCase{{"--address", "1-3", "--name", "4=a"},
                  "--name 4=a: no module at address 4 (--address lists the modules)"},
        ErrorCase{{"--name", "1=a"}, "--name 1=a: no module at address 1 (--address lists the modules)"},
        ErrorCase{{"--address", "1-3", "--name", "2=a", "--name", "2=b"}, "--name gives address 2 two names"},
        ErrorCase{{"--address", "1-3", "--name", "1=a", "--name", "3=a"}, "the name a is given to two modules"}));

// MQTT modules follow the --address order (7 then 2) and keep their names. Without --address there
// is a single module with no address.
TEST(ReaderModules, TheModulesOfABusPublishEachAsADeviceOfItsOwn)
{
    const ParsedReaderArguments parsed = ParseReaderArguments(
        {"--address", "7,2", "--name", "7=kitchen", "--mqtt", "mqtt://broker", "--mqtt-id", "bench1"});
    ASSERT_EQ(parsed.error, "");
    const MqttPublisherOptions options = MqttOptionsFor(parsed.settings).options;
    EXPECT_EQ(options.id, "bench1");
    ASSERT_EQ(options.modules.size(), 2u);
    EXPECT_EQ(options.modules[0].address, std::optional<uint8_t>(7));
    EXPECT_EQ(options.modules[0].name, "kitchen");
    EXPECT_EQ(options.modules[1].address, std::optional<uint8_t>(2));
    EXPECT_EQ(options.modules[1].name, "");
    // Without --address: the one module, under the reader's id, as always.
    const ParsedReaderArguments one = ParseReaderArguments({"--mqtt", "mqtt://broker", "--mqtt-id", "bench1"});
    ASSERT_EQ(MqttOptionsFor(one.settings).options.modules.size(), 1u);
    EXPECT_FALSE(MqttOptionsFor(one.settings).options.modules[0].address.has_value());
}

// A configuration file in a folder of the test's own.
class ConfigFile : public ::testing::Test {
protected:
    // The ofstream is a temporary, so it is flushed and closed at the end of this statement,
    // before any parse reads the file.
    std::string Write(const std::string& text)
    {
        std::ofstream(path) << text;
        return path;
    }

    TempDirectory dir;
    // Declared after dir, so dir already exists when this member is set up.
    const std::string path = dir / "site.toml";
};

// Three modules, listed not in address order; module 7 has no name, and only module 1 has an area.
const char* const SiteFile = R"(# a site: three modules on one bus
device = "/dev/ttyUSB3"
baud = 19200
interval = 1000

[output]
format = "csv"
trace = true

[[module]]
address = 1
name = "kitchen"
area = "Kitchen"

[[module]]
address = 7

[[module]]
address = 3
name = "heat_pump"
)";

// With an interval in the file and no count, the reader runs until stopped.
TEST_F(ConfigFile, HoldsTheLineTheModulesTheOutputsAndTheBroker)
{
    Write(SiteFile);
    const ParsedReaderArguments parsed = ParseReaderArguments({"--config", path});
    ASSERT_EQ(parsed.error, "");
    const ReaderSettings& s = parsed.settings;
    EXPECT_EQ(s.device, "/dev/ttyUSB3");
    EXPECT_EQ(s.baudRate, 19200u);
    EXPECT_EQ(s.Interval(), std::chrono::milliseconds(1000));
    EXPECT_EQ(s.Reads(), ReadUntilStopped) << "an interval given in the file runs until stopped";
    EXPECT_EQ(s.format, OutputFormat::Csv);
    EXPECT_TRUE(s.trace);
    EXPECT_EQ(AddressesOf(s), (std::vector<int>{1, 7, 3}));
    EXPECT_EQ(s.modules[0].name, "kitchen");
    EXPECT_EQ(s.modules[0].area, "Kitchen");
    EXPECT_EQ(s.modules[1].name, "");
    EXPECT_EQ(s.modules[2].name, "heat_pump");
}

// password_file maps to passwordFile and queue to queueCapacity; port is a top-level setting, not
// part of [mqtt].
TEST_F(ConfigFile, HoldsTheBrokersSettings)
{
    Write("port = 4\n[mqtt]\nurl = \"mqtt://broker.local:1884\"\nid = \"kitchen\"\nprefix = \"site/energy\"\n"
          "user = \"meter\"\npassword_file = \"/etc/vevozi/pw\"\nqueue = 500\ndiscovery = false\n"
          "[[module]]\naddress = 9\n");
    const ParsedReaderArguments parsed = ParseReaderArguments({"--config", path});
    ASSERT_EQ(parsed.error, "");
    const ReaderSettings& s = parsed.settings;
    EXPECT_EQ(s.port, 4);
    EXPECT_EQ(AddressesOf(s), std::vector<int>{9});
    EXPECT_EQ(s.mqtt.url, "mqtt://broker.local:1884");
    EXPECT_EQ(s.mqtt.id, "kitchen");
    EXPECT_EQ(s.mqtt.prefix, "site/energy");
    EXPECT_EQ(s.mqtt.user, "meter");
    EXPECT_EQ(s.mqtt.passwordFile, "/etc/vevozi/pw");
    EXPECT_EQ(s.mqtt.queueCapacity, 500u);
    EXPECT_FALSE(s.mqtt.discovery);
}

TEST_F(ConfigFile, HoldsTheLineProtocolAndThePrometheusEndpoint)
{
    Write("[output]\nformat = \"influx\"\nlisten = \"0.0.0.0:9200\"\n");
    const ParsedReaderArguments parsed = ParseReaderArguments({"--config", path});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.settings.format, OutputFormat::Influx);
    ASSERT_TRUE(parsed.settings.listen.has_value());
    EXPECT_EQ(FormatListenAddress(*parsed.settings.listen), "0.0.0.0:9200");
    EXPECT_EQ(parsed.settings.Reads(), ReadUntilStopped) << "an endpoint serves until stopped";

    const ParsedReaderArguments over = ParseReaderArguments({"--config", path, "--listen", "9300", "--csv"});
    ASSERT_EQ(over.error, "");
    EXPECT_EQ(over.settings.format, OutputFormat::Csv);
    ASSERT_TRUE(over.settings.listen.has_value());
    EXPECT_EQ(FormatListenAddress(*over.settings.listen), "127.0.0.1:9300");

    // A bad listen value in the file gives the --listen message, with no file path or line.
    Write("[output]\nlisten = \"9100x\"\n");
    EXPECT_EQ(ParseReaderArguments({"--config", path}).error,
              "--listen '9100x': the port is no number from 1 to 65535");
}

// Command-line options win wherever they stand, even before --config. --address replaces the
// file's module list, but the file's name for an address still listed is kept, so 3 stays
// heat_pump while 1 and 7 are dropped.
TEST_F(ConfigFile, CommandLineTakesThePlaceOfTheFile)
{
    Write(SiteFile);
    const ParsedReaderArguments parsed = ParseReaderArguments(
        {"--baud", "9600", "--json", "--config", path, "--address", "3,2", "--name", "2=garage", "--count", "5"});
    ASSERT_EQ(parsed.error, "");
    const ReaderSettings& s = parsed.settings;
    EXPECT_EQ(s.baudRate, 9600u);
    EXPECT_EQ(s.format, OutputFormat::Json);
    EXPECT_EQ(s.Reads(), 5u);
    EXPECT_EQ(s.device, "/dev/ttyUSB3") << "what the command line leaves alone stays the file's";
    ASSERT_EQ(AddressesOf(s), (std::vector<int>{3, 2}));
    EXPECT_EQ(s.modules[0].name, "heat_pump") << "the file's name for an address still read";
    EXPECT_EQ(s.modules[1].name, "garage");
}

// The expected error is appended to the file's path and starts with ":<line>: ".
struct FileErrorCase {
    const char* name;
    const char* text;
    const char* error;   // after the file's path
};

void PrintTo(const FileErrorCase& c, std::ostream* os) { *os << c.name; }

class ConfigFileError : public ConfigFile, public ::testing::WithParamInterface<FileErrorCase> {};

TEST_P(ConfigFileError, NamesTheLineAndTheSetting)
{
    Write(GetParam().text);
    EXPECT_EQ(ParseReaderArguments({"--config", path}).error, path + GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigFileError,
    ::testing::Values(
        FileErrorCase{"BaudNotOffered", "interval = 500\nbaud = 9601\n", ":2: '9601' is no value for baud"},
        FileErrorCase{"BaudAsText", "baud = \"fast\"\n", ":1: baud must be a whole number"},
        FileErrorCase{"NegativeInterval", "interval = -5\n", ":1: '-5' is no value for interval"},
        FileErrorCase{"EmptyDevice", "device = \"\"\n", ":1: '' is no value for device"},
        FileErrorCase{"UnknownSetting", "baud = 9600\n\ncolour = 1\n", ":3: colour is no setting"},
        FileErrorCase{"UnknownInATable", "[mqtt]\nurl = \"mqtt://b\"\nhost = \"b\"\n", ":3: mqtt.host is no setting"},
        FileErrorCase{"OutputFormat", "[output]\nformat = \"xml\"\n",
                      ":2: output.format must be \"text\", \"csv\", \"json\" or \"influx\""},
        FileErrorCase{"ListenAsNumber", "[output]\nlisten = 9100\n", ":2: output.listen must be text in quotes"},
        FileErrorCase{"TraceAsText", "[output]\ntrace = \"yes\"\n", ":2: output.trace must be true or false"},
        FileErrorCase{"QueueOutOfRange", "[mqtt]\nurl = \"mqtt://b\"\nqueue = 0\n", ":3: '0' is no value for mqtt.queue"},
        FileErrorCase{"UrlAsNumber", "[mqtt]\nurl = 5\n", ":2: mqtt.url must be text in quotes"},
        FileErrorCase{"MqttNotATable", "mqtt = 1\n", ":1: mqtt must be a table ([mqtt])"},
        FileErrorCase{"ModuleNotTables", "module = [1, 2]\n", ":1: module must be tables ([[module]])"},
        FileErrorCase{"ModuleWithoutAddress", "[[module]]\nname = \"a\"\n", ":1: module needs an address"},
        FileErrorCase{"AddressOutOfRange", "[[module]]\naddress = 248\n", ":2: '248' is no value for module.address"},
        FileErrorCase{"AddressZero", "[[module]]\naddress = 0\n", ":2: '0' is no value for module.address"},
        FileErrorCase{"AddressTwice", "[[module]]\naddress = 4\n\n[[module]]\naddress = 4\n",
                      ":5: module.address 4 is another module's too"},
        FileErrorCase{"NameTwice", "[[module]]\naddress = 1\nname = \"a\"\n[[module]]\naddress = 2\nname = \"a\"\n",
                      ":6: module.name a is another module's too"},
        FileErrorCase{"NameWithASpace", "[[module]]\naddress = 1\nname = \"two words\"\n",
                      ":3: 'two words' is no value for module.name"},
        FileErrorCase{"AreaWithALineBreak", "[[module]]\naddress = 1\narea = \"a\\nb\"\n",
                      ":3: 'a\\x0Ab' is no value for module.area"},
        FileErrorCase{"UnknownModuleSetting", "[[module]]\naddress = 1\nbaud = 9600\n", ":3: module.baud is no setting"}),
    [](const ::testing::TestParamInfo<FileErrorCase>& p) { return std::string(p.param.name); });

// The installed example must appear word for word inside a toml fence in the README, and must also
// parse to modules 1 and 3, the first with area Kitchen.
TEST(ConfigExample, TheInstalledExampleIsTheReadmesAndReads)
{
    const std::string example = std::string(VEVOZI_SOURCE_DIR) + "/packaging/vevozi-read.toml";
    // Reads a whole file; a file that cannot be opened gives an empty string, which the ASSERT
    // below catches.
    const auto slurp = [](const std::string& path) {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string text = slurp(example);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(slurp(std::string(VEVOZI_SOURCE_DIR) + "/README.md").find("```toml\n" + text + "```\n"), std::string::npos);
    const ParsedReaderArguments parsed = ParseReaderArguments({"--config", example});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(AddressesOf(parsed.settings), (std::vector<int>{1, 3}));
    EXPECT_EQ(parsed.settings.modules[0].area, "Kitchen");
}

// baud set twice is not valid TOML; the parser's error is reported on the line of the second key,
// on one line.
TEST_F(ConfigFile, NotTomlSaysOnWhichLine)
{
    Write("baud = 9600\ninterval = 500\nbaud = 4800\n");
    const std::string error = ParseReaderArguments({"--config", path}).error;
    EXPECT_EQ(error.rfind(path + ":3: not TOML: ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
}

// A file that cannot be read gives its quoted path and the system's reason, with no line number.
TEST_F(ConfigFile, MissingFileSaysWhy)
{
    EXPECT_EQ(ParseReaderArguments({"--config", dir / "none.toml"}).error,
              "cannot read '" + (dir / "none.toml") + "': No such file or directory");
}
} // namespace
