// The MQTT options: broker URLs, topic prefix and module id, and the checks across options.
#include "mqtt/MqttSettings.h"
#include "mqtt/MqttUrl.h"
#include "readings/BusModule.h"

#include <gtest/gtest.h>

namespace {
struct UrlCase {
    const char* text;
    const char* host;    // nullptr: refused
    uint16_t port;
    const char* because; // a part of the message when refused
    bool tls = false;
};

// gtest finds this overload by argument-dependent lookup and names a failing row by its quoted
// text instead of dumping the struct's bytes.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class BrokerUrl : public ::testing::TestWithParam<UrlCase> {};

// On success the error must also be empty, so a parse that fills both url and error fails. On
// refusal only the message is checked, not the url fields, and the full message is streamed so a
// mismatch shows what the parser said.
TEST_P(BrokerUrl, GivesHostAndPortOrSaysWhatIsWrong)
{
    const UrlCase& c = GetParam();
    const ParsedMqttUrl parsed = ParseMqttUrl(c.text);
    if (c.host) {
        EXPECT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.url.host, c.host);
        EXPECT_EQ(parsed.url.port, c.port);
        EXPECT_EQ(parsed.url.tls, c.tls);
        return;
    }
    EXPECT_NE(parsed.error.find(c.because), std::string::npos) << parsed.error;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BrokerUrl,
    ::testing::Values(UrlCase{"mqtt://broker.local", "broker.local", 1883, nullptr},
                      UrlCase{"mqtt://192.168.1.5:1884", "192.168.1.5", 1884, nullptr},
                      UrlCase{"mqtt://localhost/", "localhost", 1883, nullptr},
                      UrlCase{"mqtt://[::1]:8883", "::1", 8883, nullptr},
                      UrlCase{"mqtt://[fe80::1]", "fe80::1", 1883, nullptr},
                      UrlCase{"mqtt://h:65535", "h", 65535, nullptr},
                      UrlCase{"broker.local", nullptr, 0, "give mqtt://host"},
                      UrlCase{"mqtts://broker.local", "broker.local", 8883, nullptr, true},
                      UrlCase{"mqtts://broker.local:8884/", "broker.local", 8884, nullptr, true},
                      UrlCase{"mqtts://[::1]", "::1", 8883, nullptr, true},
                      UrlCase{"mqtts://", nullptr, 0, "names no host"},
                      UrlCase{"mqtts://u@h", nullptr, 0, "only a host and a port may follow mqtts://"},
                      UrlCase{"mqttss://h", nullptr, 0, "give mqtt://host"},
                      UrlCase{"tcp://broker.local:1883", nullptr, 0, "give mqtt://host"},
                      UrlCase{"mqtt://", nullptr, 0, "names no host"},
                      UrlCase{"mqtt://:1883", nullptr, 0, "names no host"},
                      UrlCase{"mqtt://h:", nullptr, 0, "port is missing"},
                      UrlCase{"mqtt://h:0", nullptr, 0, "no number from 1 to 65535"},
                      UrlCase{"mqtt://h:65536", nullptr, 0, "no number from 1 to 65535"},
                      UrlCase{"mqtt://h:01883", "h", 1883, nullptr},   // decimal, as every number
                      UrlCase{"mqtt://h:000", nullptr, 0, "no number from 1 to 65535"},
                      UrlCase{"mqtt://h:0x75b", nullptr, 0, "no number from 1 to 65535"},
                      UrlCase{"mqtt://h:18x3", nullptr, 0, "no number from 1 to 65535"},
                      UrlCase{"mqtt://h:-1", nullptr, 0, "no number from 1 to 65535"},
                      UrlCase{"mqtt://user:pw@h", nullptr, 0, "only a host and a port"},
                      UrlCase{"mqtt://h/topic", nullptr, 0, "only a host and a port"},
                      UrlCase{"mqtt://bad host", nullptr, 0, "no host name"},
                      UrlCase{"mqtt://[::1", nullptr, 0, "no closing ]"},
                      UrlCase{"mqtt://[::1]x", nullptr, 0, "only :port"},
                      UrlCase{"mqtt://[nohex]", nullptr, 0, "no IPv6 address"}));

// The port is written even where it is the default, and the scheme follows the tls flag. Only the
// host with colons is wrapped in brackets, which lets ParseMqttUrl read the text back.
TEST(BrokerUrlText, PutsIpv6HostsInBrackets)
{
    EXPECT_EQ(FormatMqttUrl({"::1", 1883}), "mqtt://[::1]:1883");
    EXPECT_EQ(FormatMqttUrl({"broker", 1884}), "mqtt://broker:1884");
    EXPECT_EQ(FormatMqttUrl({"broker", 8883, true}), "mqtts://broker:8883");
}

// The topics are the prefix, the id and a last level, joined with '/'. A prefix that itself holds
// '/' is used as it stands.
TEST(Topics, AreUnderPrefixAndId)
{
    const MqttTopics topics = TopicsFor("site/vevozi", "kitchen");
    EXPECT_EQ(topics.state, "site/vevozi/kitchen/state");
    EXPECT_EQ(topics.availability, "site/vevozi/kitchen/availability");
}

// One text and whether the check must accept it. Both the topic prefix table and the module id
// table use it.
struct NameCase {
    const char* text;
    bool good;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class TopicPrefix : public ::testing::TestWithParam<NameCase> {};
TEST_P(TopicPrefix, IsOneOrMoreLevelsWithoutWildcards)
{
    // An empty message means accepted. The message itself is streamed so a wrong verdict shows the
    // reason the check gave.
    EXPECT_EQ(CheckTopicPrefix(GetParam().text).empty(), GetParam().good) << CheckTopicPrefix(GetParam().text);
}
// Refused here: an empty prefix, a leading or trailing '/', an empty level such as "a//b", either
// wildcard, a leading '$', and a tab. The rows written as escaped bytes test which byte sequences
// the check lets through: one is accepted and four are refused.
INSTANTIATE_TEST_SUITE_P(Prefixes, TopicPrefix,
                         ::testing::Values(NameCase{"vevozi", true}, NameCase{"site/energy", true},
                                           NameCase{"", false}, NameCase{"a/+/b", false}, NameCase{"a/#", false},
                                           NameCase{"/vevozi", false}, NameCase{"vevozi/", false},
                                           NameCase{"a//b", false}, NameCase{"$SYS", false},
                                           NameCase{"a\tb", false}, NameCase{"k\xc3\xbc" "che/energy", true},
                                           NameCase{"a\xff", false}, NameCase{"a\xc3\x28", false},
                                           NameCase{"a\xc2\x85" "b", false}, NameCase{"a\xed\xa0\x80", false}));

// 65535 is the most a two-byte length prefix in an MQTT string can count. One byte more is refused
// with this exact message.
TEST(TopicPrefixLength, IsWithinMqttsStrings)
{
    EXPECT_EQ(CheckTopicPrefix(std::string(65535, 'a')), "");
    EXPECT_EQ(CheckTopicPrefix(std::string(65536, 'a')), "the topic prefix is longer than MQTT's 65535 bytes");
}

class ModuleId : public ::testing::TestWithParam<NameCase> {};
TEST_P(ModuleId, IsLettersDigitsUnderscoreAndHyphen)
{
    EXPECT_EQ(CheckModuleId(GetParam().text).empty(), GetParam().good) << CheckModuleId(GetParam().text);
}
// Module ids are stricter than prefixes: '/', '+', a space and "küche" are all refused, so by
// these rows a letter means an ASCII letter.
INSTANTIATE_TEST_SUITE_P(Ids, ModuleId,
                         ::testing::Values(NameCase{"kitchen", true}, NameCase{"Circuit-7_b", true},
                                           NameCase{"", false}, NameCase{"a/b", false}, NameCase{"a+b", false},
                                           NameCase{"a b", false}, NameCase{"küche", false}));

// A control byte in a refused value is echoed inside the quotes as \x with two uppercase hex
// digits, so the message does not carry the raw byte into a terminal or log. The reason for each
// refusal differs: a character rule for the id, and the wildcard rule for the prefix.
TEST(MqttNames, AreEchoedEscaped)
{
    EXPECT_EQ(CheckModuleId("a\x1b[31mb"), "the module id 'a\\x1B[31mb' may hold only letters, digits, '_' and '-'");
    EXPECT_EQ(CheckTopicPrefix("a/#\x1b[31m"), "the topic prefix 'a/#\\x1B[31m' holds a wildcard (+ or #)");
}

// Feeds the option pairs in order to the matching setter, as a command line would. Any name not
// listed falls through to SetNoDiscovery, which ignores the value. Every setter must accept its
// value, or the test fails naming the option. Checks that span several options are left to
// CheckMqttSettings on the result.
MqttSettings Apply(const std::vector<std::pair<const char*, const char*>>& options)
{
    MqttSettings s;
    for (const auto& [name, value] : options) {
        const std::string n = name;
        const bool ok = n == "--mqtt"                 ? SetMqttUrl(value, s)
                        : n == "--mqtt-id"            ? SetMqttId(value, s)
                        : n == "--mqtt-prefix"        ? SetMqttPrefix(value, s)
                        : n == "--mqtt-user"          ? SetMqttUser(value, s)
                        : n == "--mqtt-password-file" ? SetMqttPasswordFile(value, s)
                        : n == "--mqtt-queue"         ? SetMqttQueue(value, s)
                                                      : SetNoDiscovery(s);
        EXPECT_TRUE(ok) << name << ' ' << value;
    }
    return s;
}

// Each option must land in its own field. The queue size given as the text "500" is stored as the
// number 500.
TEST(MqttSettings, TakeEveryOption)
{
    const MqttSettings s = Apply({{"--mqtt", "mqtt://broker:1884"}, {"--mqtt-id", "kitchen"},
                                  {"--mqtt-prefix", "site/energy"}, {"--mqtt-user", "meter"},
                                  {"--mqtt-password-file", "/etc/pw"}, {"--mqtt-queue", "500"},
                                  {"--no-discovery", ""}});
    EXPECT_EQ(CheckMqttSettings(s), "");
    EXPECT_EQ(s.url, "mqtt://broker:1884");
    EXPECT_EQ(s.id, "kitchen");
    EXPECT_EQ(s.prefix, "site/energy");
    EXPECT_EQ(s.user, "meter");
    EXPECT_EQ(s.passwordFile, "/etc/pw");
    EXPECT_EQ(s.queueCapacity, 500u);
    EXPECT_FALSE(s.discovery);
}

// With no URL, Enabled() is false and the check passes, so giving no MQTT option at all is valid.
// The remaining fields show the defaults that --mqtt-prefix, --mqtt-queue and --no-discovery
// change.
TEST(MqttSettings, DefaultToNoPublishing)
{
    const MqttSettings s;
    EXPECT_FALSE(s.Enabled());
    EXPECT_EQ(CheckMqttSettings(s), "");
    EXPECT_EQ(s.prefix, "vevozi");
    EXPECT_EQ(s.queueCapacity, 10000u);
    EXPECT_TRUE(s.discovery);
}

struct BadValueCase {
    const char* option;
    const char* value;
};

void PrintTo(const BadValueCase& c, std::ostream* os) { *os << c.option << ' ' << c.value; }

class BadMqttValue : public ::testing::TestWithParam<BadValueCase> {};
// Only the setter's return value is checked, not its message or whether `s` was changed. Option
// names not listed fall to SetMqttPrefix.
TEST_P(BadMqttValue, IsRefused)
{
    MqttSettings s;
    const std::string option = GetParam().option;
    const std::string value = GetParam().value;
    const bool ok = option == "--mqtt-queue" ? SetMqttQueue(value, s)
                    : option == "--mqtt-id"  ? SetMqttId(value, s)
                    : option == "--mqtt-user" ? SetMqttUser(value, s)
                    : option == "--mqtt"     ? SetMqttUrl(value, s)
                                             : SetMqttPrefix(value, s);
    EXPECT_FALSE(ok);
}
INSTANTIATE_TEST_SUITE_P(Values, BadMqttValue,
                         ::testing::Values(BadValueCase{"--mqtt-queue", "0"}, BadValueCase{"--mqtt-queue", "-5"},
                                           BadValueCase{"--mqtt-queue", "1000001"},
                                           BadValueCase{"--mqtt-queue", "ten"}, BadValueCase{"--mqtt-queue", "1e3"},
                                           BadValueCase{"--mqtt-id", "a/b"}, BadValueCase{"--mqtt-prefix", "#"},
                                           BadValueCase{"--mqtt-user", ""}, BadValueCase{"--mqtt", ""},
                                           BadValueCase{"--mqtt-user", "m\xe9ter"},
                                           BadValueCase{"--mqtt-user", "a\x01"}));

// The user name has the same 65535-byte bound as the topic prefix. The escaped row here is
// accepted, while the other escaped user in the BadMqttValue rows is refused.
TEST(MqttUser, IsUtf8WithinMqttsStrings)
{
    MqttSettings s;
    EXPECT_TRUE(SetMqttUser("m\xc3\xa9ter", s));
    EXPECT_TRUE(SetMqttUser(std::string(65535, 'u'), s));
    EXPECT_FALSE(SetMqttUser(std::string(65536, 'u'), s));
}

// With the prefix "p", "p/ID/availability" is 65535 bytes: the discovery topics are longer.
const std::string LongIdText(65535 - std::string("p//availability").size(), 'i');
// This points into LongIdText's buffer. That is valid for the whole run because LongIdText is
// defined above it in the same file, and is therefore built first and never changed.
const char* const LongId = LongIdText.c_str();

// name becomes gtest's row name, so it must hold only letters, digits and '_'.
struct CheckCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> options;
    const char* error;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class MqttCheck : public ::testing::TestWithParam<CheckCase> {};
// The whole message is compared exactly, and an empty expected error means the options fit
// together.
TEST_P(MqttCheck, SaysWhatIsWrongWithTheOptionsTogether)
{
    EXPECT_EQ(CheckMqttSettings(Apply(GetParam().options)), GetParam().error);
}
// Any MQTT option without --mqtt is an error, and so is --no-discovery alone. A password file
// needs a user, but a user may come without one. URL errors surface here, quoting the text with
// escapes. A prefix and an id that are each valid can still make topics over 65535 bytes together.
INSTANTIATE_TEST_SUITE_P(
    Together, MqttCheck,
    ::testing::Values(
        CheckCase{"options_without_broker", {{"--mqtt-id", "kitchen"}}, "the MQTT options need --mqtt URL"},
        CheckCase{"no_discovery_without_broker", {{"--no-discovery", ""}}, "the MQTT options need --mqtt URL"},
        CheckCase{"password_without_user",
                  {{"--mqtt", "mqtt://h"}, {"--mqtt-password-file", "/etc/pw"}},
                  "--mqtt-password-file needs --mqtt-user"},
        CheckCase{"bad_url",
                  {{"--mqtt", "http://h"}},
                  "--mqtt 'http://h' is no broker URL: give mqtt://host[:port] or mqtts://host[:port]"},
        CheckCase{"bad_url_with_an_escape",
                  {{"--mqtt", "mqtt://h\x1b[2J"}},
                  "--mqtt 'mqtt://h\\x1B[2J': 'h\\x1B[2J' is no host name"},
        CheckCase{"user_without_password", {{"--mqtt", "mqtt://h"}, {"--mqtt-user", "meter"}}, ""},
        CheckCase{"topics_too_long",
                  {{"--mqtt", "mqtt://h"}, {"--mqtt-prefix", "p"}, {"--mqtt-id", LongId}},
                  "--mqtt-prefix and --mqtt-id make topics longer than MQTT's 65535 bytes"}),
    [](const auto& row) { return std::string(row.param.name); });
} // namespace
