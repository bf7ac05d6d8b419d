// The Prometheus endpoint on a real loopback socket: what a scrape gets, what other requests get,
// and that no client, however slow, large or absent, holds up a scrape, a Publish or a Stop.
#include "outputs/MetricsServer.h"

#include "tests/support/RawConnection.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {
using namespace std::chrono_literals;

constexpr auto ClientWithin = 10s;
// A request that never ends: the request line and a header, but no blank line after them.
constexpr const char* UnfinishedRequest = "GET /metrics HTTP/1.1\r\nHost: meter\r\n";

MetricsServerSettings OnFreePort(ConnectionLimits limits = {})
{
    return MetricsServerSettings{ListenAddress{"127.0.0.1", 0}, limits};
}

httplib::Result Send(const MetricsServer& server, const std::string& method, const std::string& path)
{
    httplib::Client client("127.0.0.1", server.Port());
    client.set_connection_timeout(ClientWithin);
    client.set_read_timeout(ClientWithin);
    httplib::Request request;
    request.method = method;
    request.path = path;
    return client.send(request);
}

std::string Scrape(const MetricsServer& server)
{
    const httplib::Result result = Send(server, "GET", "/metrics");
    return result && result->status == 200 ? result->body : "(no scrape: " + httplib::to_string(result.error()) + ")";
}

TEST(MetricsServer, ScrapeGetsTheNewestPublishedText)
{
    MetricsServer server(OnFreePort());
    ASSERT_EQ(server.Start().text, "");
    EXPECT_EQ(Scrape(server), "");   // before the first reading
    server.Publish("vevozi_voltage_volts 230.1\n");
    const httplib::Result result = Send(server, "GET", "/metrics");
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, "vevozi_voltage_volts 230.1\n");
    EXPECT_EQ(result->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    server.Publish("vevozi_voltage_volts 229.8\n");
    EXPECT_EQ(Scrape(server), "vevozi_voltage_volts 229.8\n");
}

struct RouteCase {
    const char* method;
    const char* path;
    int status;
    const char* body;
};

const RouteCase RouteCases[] = {
    {"GET", "/metrics", 200, "up 1\n"},
    {"GET", "/metrics?name[]=up", 200, "up 1\n"},   // Prometheus's own parameters are no concern
    {"HEAD", "/metrics", 200, ""},
    {"GET", "/", 404, ""},
    {"GET", "/metrics/", 404, ""},
    {"GET", "/metricsx", 404, ""},
    {"POST", "/metrics", 405, ""},
    {"PUT", "/metrics", 405, ""},
    {"DELETE", "/metrics", 405, ""},
    {"POST", "/", 404, ""},
};

TEST(MetricsServer, OnlyGetOnMetricsIsServed)
{
    MetricsServer server(OnFreePort());
    ASSERT_EQ(server.Start().text, "");
    server.Publish("up 1\n");
    for (const RouteCase& c : RouteCases) {
        const httplib::Result result = Send(server, c.method, c.path);
        ASSERT_TRUE(result) << c.method << " " << c.path << ": " << httplib::to_string(result.error());
        EXPECT_EQ(result->status, c.status) << c.method << " " << c.path;
        EXPECT_EQ(result->body, c.body) << c.method << " " << c.path;
        EXPECT_EQ(result->get_header_value("Allow"), c.status == 405 ? "GET, HEAD" : "") << c.method;
    }
}

// Every worker but one held by a client that never finishes its request, for far longer than
// the test runs: a scrape and a Publish go on as if it were not there.
TEST(MetricsServer, ClientThatNeverFinishesHoldsUpNeitherScrapeNorPublish)
{
    MetricsServer server(OnFreePort(ConnectionLimits{60s, 8192, 2, 32}));
    ASSERT_EQ(server.Start().text, "");
    RawConnection stalled("127.0.0.1", server.Port());
    ASSERT_TRUE(stalled.Send(UnfinishedRequest));
    server.Publish("vevozi_power_watts 1007.8\n");
    EXPECT_EQ(Scrape(server), "vevozi_power_watts 1007.8\n");
    server.Publish("vevozi_power_watts 1010.2\n");
    EXPECT_EQ(Scrape(server), "vevozi_power_watts 1010.2\n");
    EXPECT_FALSE(stalled.WaitForClose(0ms));   // still held: the scrapes went past it
}

// A request sent a byte at a time never lets a read time out; the connection's own deadline
// ends it all the same, and its worker is free again.
TEST(MetricsServer, RequestSentByteByByteIsCutOffAtTheDeadline)
{
    MetricsServer server(OnFreePort(ConnectionLimits{300ms, 8192, 1, 32}));
    ASSERT_EQ(server.Start().text, "");
    server.Publish("up 1\n");
    RawConnection slow("127.0.0.1", server.Port());
    const std::string request = std::string(UnfinishedRequest) + std::string(100000, 'x');
    const auto start = std::chrono::steady_clock::now();
    bool cut = false;
    for (std::size_t i = 0; !cut && i < request.size() && std::chrono::steady_clock::now() - start < 15s; ++i)
        cut = !slow.Send(request.substr(i, 1)) || slow.WaitForClose(20ms);
    EXPECT_TRUE(cut) << "still connected after 15 s of a byte every 20 ms";
    EXPECT_EQ(Scrape(server), "up 1\n");   // the one worker serves again
}

// Clients that connect and send nothing, more than the server holds: the ones beyond are closed
// at once, each costing the server a descriptor only for a moment.
TEST(MetricsServer, ConnectionsBeyondTheLimitAreClosedAtOnce)
{
    constexpr std::size_t Held = 3;   // one served, two waiting
    MetricsServer server(OnFreePort(ConnectionLimits{600s, 8192, 1, Held}));
    ASSERT_EQ(server.Start().text, "");
    std::vector<std::unique_ptr<RawConnection>> held;
    for (std::size_t i = 0; i < Held; ++i)
        held.push_back(std::make_unique<RawConnection>("127.0.0.1", server.Port()));
    for (int i = 0; i < 20; ++i) {
        RawConnection beyond("127.0.0.1", server.Port());
        ASSERT_TRUE(beyond.Connected());
        ASSERT_TRUE(beyond.WaitForClose(ClientWithin)) << i;
        EXPECT_EQ(beyond.Answer(), "");
    }
    for (const auto& connection : held)
        EXPECT_FALSE(connection->WaitForClose(0ms));   // still held
}

struct LargeRequestCase {
    const char* what;
    std::string headers;
};

// Limits of 8 KiB for the request: larger ones are refused before they are read in full.
TEST(MetricsServer, LargeRequestIsRefused)
{
    std::string manyHeaders;
    for (int i = 0; i < 2000; ++i)
        manyHeaders += "X-Field-" + std::to_string(i) + ": value\r\n";
    const LargeRequestCase cases[] = {
        {"one header of 64 KiB", "X-Long: " + std::string(64 * 1024, 'a') + "\r\n"},
        {"2000 short headers", manyHeaders},   // each under any per-line limit
    };
    MetricsServer server(OnFreePort());
    ASSERT_EQ(server.Start().text, "");
    server.Publish("up 1\n");
    for (const LargeRequestCase& c : cases) {
        RawConnection client("127.0.0.1", server.Port());
        client.Send("GET /metrics HTTP/1.1\r\nHost: meter\r\n" + c.headers + "\r\n");   // may fail: refused
        EXPECT_TRUE(client.WaitForClose(ClientWithin)) << c.what;
        EXPECT_EQ(client.Answer().find("up 1"), std::string::npos) << c.what << ": " << client.Answer();
        EXPECT_EQ(Scrape(server), "up 1\n") << c.what;
    }
}

TEST(MetricsServer, PortInUseIsRefusedSayingSo)
{
    MetricsServer first(OnFreePort());
    ASSERT_EQ(first.Start().text, "");
    const std::string address = "127.0.0.1:" + std::to_string(first.Port());
    MetricsServer second(MetricsServerSettings{ListenAddress{"127.0.0.1", first.Port()}, {}});
    const ListenError error = second.Start();
    EXPECT_EQ(error.kind, ListenErrorKind::AddressInUse);
    EXPECT_EQ(error.text, "cannot listen on " + address +
                              ": Address already in use (another program listens there: choose another port)");
    EXPECT_EQ(second.Port(), 0);
    first.Publish("up 1\n");
    EXPECT_EQ(Scrape(first), "up 1\n");   // the first one is left alone
}

struct BadAddressCase {
    ListenAddress address;
    const char* text;
};

TEST(MetricsServer, AddressNotOfThisMachineIsRefusedSayingSo)
{
    const BadAddressCase cases[] = {
        // 192.0.2.0/24 is for documentation: never an address of this machine.
        {{"192.0.2.1", 9100}, "cannot listen on 192.0.2.1:9100: Cannot assign requested address "
                              "(not an address of this machine)"},
        // .invalid never resolves.
        {{"meter.invalid", 9100}, "cannot listen on meter.invalid:9100: "},
    };
    for (const BadAddressCase& c : cases) {
        MetricsServer server(MetricsServerSettings{c.address, {}});
        const ListenError error = server.Start();
        EXPECT_EQ(error.kind, ListenErrorKind::BadAddress) << c.text;
        EXPECT_EQ(error.text.rfind(c.text, 0), 0u) << error.text;
    }
}

TEST(MetricsServer, ServesOnIpv6Loopback)
{
    MetricsServer server(MetricsServerSettings{ListenAddress{"::1", 0}, {}});
    ASSERT_EQ(server.Start().text, "");
    server.Publish("up 1\n");
    RawConnection client("::1", server.Port());
    ASSERT_TRUE(client.Send("GET /metrics HTTP/1.1\r\nHost: meter\r\n\r\n"));
    EXPECT_TRUE(client.WaitForClose(ClientWithin));   // one request a connection
    EXPECT_EQ(client.Answer().rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << client.Answer();
    EXPECT_NE(client.Answer().find("\r\n\r\nup 1\n"), std::string::npos) << client.Answer();
}

// A client left in the middle of its request for longer than any test runs: Stop ends its
// connection instead of waiting out the deadline.
TEST(MetricsServer, StopEndsConnectionsUnderWayAtOnce)
{
    MetricsServer server(OnFreePort(ConnectionLimits{600s, 8192, 2, 32}));
    ASSERT_EQ(server.Start().text, "");
    RawConnection stalled("127.0.0.1", server.Port());
    ASSERT_TRUE(stalled.Send(UnfinishedRequest));
    EXPECT_EQ(Scrape(server), "");   // served, so the stalled one has a worker too by now
    const uint16_t port = server.Port();
    const auto start = std::chrono::steady_clock::now();
    server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_TRUE(stalled.WaitForClose(ClientWithin));
    EXPECT_FALSE(RawConnection("127.0.0.1", port).Connected());   // no longer listening
}
} // namespace
