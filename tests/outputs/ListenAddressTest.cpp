// --listen's address: what a technician may write, and the message for what is wrong.
#include "outputs/ListenAddress.h"

#include <gtest/gtest.h>

namespace {
struct GoodCase {
    const char* text;
    const char* host;
    uint16_t port;
};

const GoodCase GoodCases[] = {
    {"9100", "127.0.0.1", 9100},               // a port alone: this machine only
    {"0.0.0.0:9100", "0.0.0.0", 9100},         // every interface, said so
    {"192.168.1.20:9100", "192.168.1.20", 9100},
    {"localhost:65535", "localhost", 65535},   // a name, looked up when the server starts
    {"[::1]:9100", "::1", 9100},
    {"[::]:1", "::", 1},
    {"09100", "127.0.0.1", 9100},              // decimal, never octal
};

TEST(ListenAddress, GoodTextsGiveHostAndPort)
{
    for (const GoodCase& c : GoodCases) {
        const ParsedListenAddress parsed = ParseListenAddress(c.text);
        EXPECT_EQ(parsed.error, "") << c.text;
        EXPECT_EQ(parsed.address.host, c.host) << c.text;
        EXPECT_EQ(parsed.address.port, c.port) << c.text;
    }
}

struct BadCase {
    const char* text;
    const char* error;
};

const BadCase BadCases[] = {
    {"", "'': the port is no number from 1 to 65535"},
    {"0", "'0': the port is no number from 1 to 65535"},
    {"65536", "'65536': the port is no number from 1 to 65535"},
    {"0x2390", "'0x2390': the port is no number from 1 to 65535"},
    {"+9100", "'+9100': the port is no number from 1 to 65535"},
    {"127.0.0.1:", "'127.0.0.1:': the port is no number from 1 to 65535"},
    {"127.0.0.1:http", "'127.0.0.1:http': the port is no number from 1 to 65535"},
    // Go programs read ":9100" as every interface, others as this machine: it is said outright.
    {":9100", "':9100': name the address: 0.0.0.0:PORT for every interface, 127.0.0.1:PORT or PORT for "
              "this machine only"},
    {"::1:9100", "'::1:9100': an IPv6 address goes in brackets, e.g. [::1]:9100"},
    {"[::1]", "'[::1]': give [IPv6 address]:PORT, e.g. [::1]:9100"},
    {"[::1]9100", "'[::1]9100': give [IPv6 address]:PORT, e.g. [::1]:9100"},
    {"[::1:9100", "'[::1:9100': give [IPv6 address]:PORT, e.g. [::1]:9100"},
    {"[host]:9100", "'[host]:9100': 'host' is no IPv6 address"},
    {"my host:9100", "'my host:9100': 'my host' is no address or host name"},
    {"a/b:9100", "'a/b:9100': 'a/b' is no address or host name"},
};

TEST(ListenAddress, BadTextsAreRefusedSayingWhy)
{
    for (const BadCase& c : BadCases)
        EXPECT_EQ(ParseListenAddress(c.text).error, c.error) << c.text;
}

TEST(ListenAddress, FormatPutsIpv6InBrackets)
{
    EXPECT_EQ(FormatListenAddress({"127.0.0.1", 9100}), "127.0.0.1:9100");
    EXPECT_EQ(FormatListenAddress({"::1", 9100}), "[::1]:9100");
}
} // namespace
