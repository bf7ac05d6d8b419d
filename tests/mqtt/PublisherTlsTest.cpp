// The publisher against a real mosquitto over TLS, with a CA the test makes: which brokers it
// trusts, the check of the broker's name, a client certificate, and that a broker it does not
// trust gets nothing at all, no login and no reading.
#include "tests/mqtt/BrokerSubscriber.h"
#include "tests/mqtt/StatusLines.h"
#include "tests/mqtt/TestBroker.h"
#include "tests/mqtt/TestCertificates.h"
#include "mqtt/MqttPublisher.h"

#include <gtest/gtest.h>

using namespace std::chrono;

namespace {
// Within bounds every wait for a broker event. DrainTime bounds the publisher's stop.
constexpr milliseconds Within{15000};
constexpr milliseconds DrainTime{5000};
const std::string StateTopic = "vevozi/bench1/state";
const std::vector<std::string> LoopbackNames{"DNS:localhost", "IP:127.0.0.1"};

// A fresh CA, status log and counts for each test. counts holds the publisher's counts as they
// stood after its stop in PublishOne.
class PublisherOverTls : public ::testing::Test {
protected:
    // A broker whose certificate names `names`, its TLS listener beside a plain one for the
    // test's subscriber.
    std::unique_ptr<TestBroker> BrokerFor(const std::vector<std::string>& names, bool requireClientCertificate = false)
    {
        // An empty certFile means the signing failed. This is an EXPECT because the function
        // returns a value, and the broker's own start check then fails too.
        const CertifiedKey server = certificates.Sign("broker", names);
        EXPECT_FALSE(server.certFile.empty()) << certificates.Log();
        auto broker = std::make_unique<TestBroker>(
            BrokerUser{}, BrokerTls{certificates.CaFile(), server.certFile, server.keyFile, requireClientCertificate});
        EXPECT_TRUE(broker->Start()) << broker->Log();
        return broker;
    }

    // Short retry intervals let a refused broker produce its status line quickly. tls.caFile stays
    // unset here, and the test that keeps it unset expects certificate verification to fail.
    MqttPublisherOptions Options(const TestBroker& broker)
    {
        MqttPublisherOptions o;
        o.broker = {"127.0.0.1", broker.TlsPort(), true};
        o.id = "bench1";
        o.user = "meter";
        o.password = "right horse";
        o.firstRetry = milliseconds(50);
        o.longestRetry = milliseconds(200);
        return o;
    }

    // Publishes one reading and stops; what the subscriber on the plain listener got.
    std::vector<std::string> PublishOne(const TestBroker& broker, const MqttPublisherOptions& options,
                                        bool expectDelivered)
    {
        // The watcher uses the plain listener and subscribes before the publisher starts, so the
        // single reading cannot pass before anyone listens.
        BrokerSubscriber watcher("watcher", false);
        EXPECT_TRUE(watcher.Connect(broker.Port(), {StateTopic}));
        MqttPublisher publisher(options, [this](const std::string& line) { status.Add(line); });
        EXPECT_TRUE(publisher.Start()) << publisher.Error();
        publisher.Publish("{\"n\":1}");
        // A delivered reading is awaited on the topic. A refusal is awaited as the status line for
        // a failed TLS handshake, and the lines seen so far are printed if it never comes.
        if (expectDelivered)
            EXPECT_TRUE(watcher.WaitUntil(CountOn(StateTopic, 1), Within)) << broker.Log();
        else
            EXPECT_TRUE(status.WaitFor("cannot reach the MQTT broker " + broker.TlsUrl() + ": the TLS handshake failed (",
                                       Within))
                << ::testing::PrintToString(status.Lines());
        // The counts are copied only after the stop, so they include what the stop did with a
        // reading that never got out.
        publisher.Stop(DrainTime);
        counts = publisher.Counts();
        return watcher.PayloadsBeforeMarker(StateTopic, Within);
    }

    TestCertificates certificates;
    StatusLines status;
    MqttCounts counts;
};

TEST_F(PublisherOverTls, DeliversToABrokerTheGivenCaVouchesFor)
{
    ASSERT_TRUE(certificates.Made()) << certificates.Log();
    const auto broker = BrokerFor(LoopbackNames);
    MqttPublisherOptions options = Options(*broker);
    options.tls.caFile = certificates.CaFile();
    EXPECT_EQ(PublishOne(*broker, options, true), (std::vector<std::string>{"{\"n\":1}"}));
    EXPECT_TRUE(status.WaitFor("connected to the MQTT broker " + broker->TlsUrl() + " as bench1", Within));
}

// Refused: no login, no reading; the broker never saw a client by the reader's id.
void ExpectNothingArrived(const TestBroker& broker, const std::vector<std::string>& arrived, const MqttCounts& counts)
{
    EXPECT_EQ(arrived, std::vector<std::string>{});
    EXPECT_EQ(counts.published, 0u);
    EXPECT_EQ(counts.dropped, 1u);
    EXPECT_EQ(broker.Log().find(" as bench1"), std::string::npos) << broker.Log();
}

TEST_F(PublisherOverTls, RefusesABrokerTheSystemDoesNotVouchFor)
{
    ASSERT_TRUE(certificates.Made()) << certificates.Log();
    const auto broker = BrokerFor(LoopbackNames);
    const std::vector<std::string> arrived = PublishOne(*broker, Options(*broker), false);
    ExpectNothingArrived(*broker, arrived, counts);
    // The refusal reason names the failed certificate verification, not only the failed handshake.
    EXPECT_TRUE(status.WaitFor("certificate verify failed", Within)) << ::testing::PrintToString(status.Lines());
}

TEST_F(PublisherOverTls, RefusesACertificateForAnotherName)
{
    ASSERT_TRUE(certificates.Made()) << certificates.Log();
    const auto broker = BrokerFor({"DNS:broker.invalid"});
    MqttPublisherOptions options = Options(*broker);
    options.tls.caFile = certificates.CaFile();
    const std::vector<std::string> arrived = PublishOne(*broker, options, false);
    ExpectNothingArrived(*broker, arrived, counts);
    // The first status line is compared in full: the broker URL, the reason in parentheses, that
    // nothing was sent, and that retries follow.
    EXPECT_EQ(status.Lines().at(0), "cannot reach the MQTT broker " + broker->TlsUrl() +
                                        ": the TLS handshake failed (certificate verify failed), so nothing was sent "
                                        "to it; trying again at growing intervals");
}

TEST_F(PublisherOverTls, LogsInWithAClientCertificateWhereTheBrokerWantsOne)
{
    ASSERT_TRUE(certificates.Made()) << certificates.Log();
    const auto broker = BrokerFor(LoopbackNames, true);
    const CertifiedKey client = certificates.Sign("reader", {"DNS:bench1"});
    MqttPublisherOptions options = Options(*broker);
    // The braced list fills the CA file, the client certificate and its key, in that order.
    options.tls = {certificates.CaFile(), client.certFile, client.keyFile};
    EXPECT_EQ(PublishOne(*broker, options, true), (std::vector<std::string>{"{\"n\":1}"}));
}
} // namespace
