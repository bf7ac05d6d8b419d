// The publisher against a real mosquitto broker: what subscribers receive, in what order, with
// what retain flag, through a broker restart, a full queue and a broker that wants a password.
#include "tests/mqtt/BrokerSubscriber.h"
#include "tests/mqtt/StatusLines.h"
#include "tests/mqtt/TestBroker.h"
#include "mqtt/MqttPublisher.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono;

namespace {
// Generous: the machine may be busy with several builds at once.
constexpr milliseconds Within{15000};
// The upper bound given to Stop for sending what is still queued.
constexpr milliseconds DrainTime{5000};
// Topics of the single module, built from the prefix vevozi and the id bench1 set in Options.
const std::string StateTopic = "vevozi/bench1/state";
const std::string AvailabilityTopic = "vevozi/bench1/availability";

// Payloads {"n":from} through {"n":to}, both ends included: Numbered(6, 8) gives three, and from
// above to gives none.
std::vector<std::string> Numbered(int from, int to)
{
    std::vector<std::string> payloads;
    for (int n = from; n <= to; ++n)
        payloads.push_back("{\"n\":" + std::to_string(n) + "}");
    return payloads;
}

// The parameter a is taken by value, so the caller's vector stays as it was and the joined copy is
// returned.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}



// Each test gets its own broker, started in SetUp; a failed ASSERT there ends the test before its
// body runs.
class PublisherAgainstBroker : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(broker.Start()) << broker.Log(); }

    MqttPublisherOptions Options()
    {
        MqttPublisherOptions o;
        o.broker = {"127.0.0.1", broker.Port()};
        o.id = "bench1";
        // Quick retries, so that a test waits a fraction of a second for a broker coming back.
        o.firstRetry = milliseconds(50);
        // The retry interval grows from 50 ms up to 200 ms at most.
        o.longestRetry = milliseconds(200);
        return o;
    }

    // EXPECT rather than ASSERT, since gtest's ASSERT returns from the function and this one
    // returns a value; the publisher is handed back even when Start failed.
    std::unique_ptr<MqttPublisher> Started(const MqttPublisherOptions& options)
    {
        // Every status line the publisher reports goes to the fixture's StatusLines, which the
        // tests wait on.
        auto publisher = std::make_unique<MqttPublisher>(options, [this](const std::string& line) { status.Add(line); });
        EXPECT_TRUE(publisher->Start()) << publisher->Error();
        return publisher;
    }

    TestBroker broker;
    StatusLines status;
};

TEST_F(PublisherAgainstBroker, DeliversEveryReadingInOrderAtQos1NotRetained)
{
    // Subscribed before the publisher starts, so it sees every reading as it is sent.
    BrokerSubscriber watcher("watcher", false);
    ASSERT_TRUE(watcher.Connect(broker.Port(), {"vevozi/#"}));
    auto publisher = Started(Options());
    const std::vector<std::string> sent = Numbered(1, 50);
    for (const std::string& payload : sent)
        publisher->Publish(payload);
    // All 50 must arrive before Stop, so the counts below are final.
    ASSERT_TRUE(watcher.WaitUntil(CountOn(StateTopic, sent.size()), Within));
    publisher->Stop(DrainTime);

    // The same fifty payloads, in the order they were given.
    EXPECT_EQ(watcher.PayloadsBeforeMarker(StateTopic, Within), sent);
    const MqttCounts counts = publisher->Counts();
    // Every reading is published, none is left in the queue and none is dropped.
    EXPECT_EQ(counts.published, sent.size());
    EXPECT_EQ(counts.queued, 0u);
    EXPECT_EQ(counts.dropped, 0u);
    // The first connection is reported with the broker URL and "as bench1".
    EXPECT_TRUE(status.WaitFor("connected to the MQTT broker " + broker.Url() + " as bench1", Within));

    // A subscriber that comes later finds the retained availability and no readings.
    BrokerSubscriber late("late", false);
    ASSERT_TRUE(late.Connect(broker.Port(), {"vevozi/#"}));
    ASSERT_TRUE(late.WaitUntil(CountOn(AvailabilityTopic, 1), Within));
    const BrokerSubscriber::Messages retained = late.Received();
    // Only one message is retained, the availability; the readings do not stay on the broker.
    ASSERT_EQ(retained.size(), 1u) << "readings are not retained";
    EXPECT_EQ(retained[0].payload, "offline") << "a clean stop leaves the module offline";
    EXPECT_TRUE(retained[0].retained);
}

TEST_F(PublisherAgainstBroker, AnnouncesItselfOnlineAndItsEntitiesRetained)
{
    BrokerSubscriber watcher("watcher", false);
    ASSERT_TRUE(watcher.Connect(broker.Port(), {StateTopic}));
    auto publisher = Started(Options());
    publisher->Publish("{}");
    // The reading goes out after the announcements: once it is here, they are all retained.
    ASSERT_TRUE(watcher.WaitUntil(CountOn(StateTopic, 1), Within));

    BrokerSubscriber dashboard("dashboard", false);
    ASSERT_TRUE(dashboard.Connect(broker.Port(), {"homeassistant/#", AvailabilityTopic}));
    // Eight retained messages in all: the availability and the discovery configs under
    // homeassistant/.
    ASSERT_TRUE(dashboard.WaitUntil(
        [](const BrokerSubscriber::Messages& m) { return m.size() == 8; }, Within));
    for (const ReceivedMessage& m : dashboard.Received()) {
        EXPECT_TRUE(m.retained) << m.topic;
        if (m.topic == AvailabilityTopic) {
            EXPECT_EQ(m.payload, "online");
            continue;
        }
        // rfind with position 0 matches only at the start, so this is a prefix check.
        EXPECT_EQ(m.topic.rfind("homeassistant/", 0), 0u) << m.topic;
        EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).isObject()) << m.payload;
    }
}

TEST_F(PublisherAgainstBroker, PublishesNoDiscoveryWhenSwitchedOff)
{
    BrokerSubscriber watcher("watcher", false);
    ASSERT_TRUE(watcher.Connect(broker.Port(), {"homeassistant/#", StateTopic}));
    MqttPublisherOptions options = Options();
    options.discovery = false;
    auto publisher = Started(options);
    publisher->Publish("{\"n\":1}");
    // The configs go out before the first reading, on the same connection, in order.
    ASSERT_TRUE(watcher.WaitUntil(CountOn(StateTopic, 1), Within));
    // Nothing arrives on homeassistant/: the reading is the one message received.
    EXPECT_EQ(watcher.Received().size(), 1u);
}

TEST_F(PublisherAgainstBroker, DeliversEveryReadingOnceAndInOrderThroughABrokerRestart)
{
    // The dashboard connects again only after the restart, yet it expects all seventy readings; it
    // relies on the session LeaveSessionBehind leaves on the broker.
    BrokerSubscriber dashboard("dashboard", true);
    ASSERT_TRUE(dashboard.LeaveSessionBehind(broker, StateTopic, Within)) << broker.Log();
    auto publisher = Started(Options());
    ASSERT_TRUE(status.WaitFor("connected", Within));

    const std::vector<std::string> before = Numbered(1, 20);
    for (const std::string& payload : before)
        publisher->Publish(payload);
    // The broker is stopped right after the twenty are handed over, so some may be in flight; the
    // test still expects each one exactly once.
    broker.Stop();   // likely while a reading is on its way
    ASSERT_TRUE(status.WaitFor("lost the MQTT broker", Within)) << ::testing::PrintToString(status.Lines());
    const std::vector<std::string> during = Numbered(21, 60);
    for (const std::string& payload : during)
        publisher->Publish(payload);
    // At least these forty wait in the queue while the broker is away.
    EXPECT_GE(publisher->Counts().queued, during.size());
    ASSERT_TRUE(broker.Start()) << broker.Log();

    // These ten may go out before or after the reconnection; they must still follow the sixty, in
    // order.
    const std::vector<std::string> after = Numbered(61, 70);
    for (const std::string& payload : after)
        publisher->Publish(payload);
    // A reconnection is told with "again", where the first connection says "as bench1".
    ASSERT_TRUE(status.WaitFor("connected to the MQTT broker " + broker.Url() + " again", Within));
    ASSERT_TRUE(dashboard.Connect(broker.Port(), {StateTopic})) << broker.Log();
    const std::vector<std::string> all = Concat(Concat(before, during), after);
    // All seventy: 20 before, 40 during and 10 after.
    ASSERT_TRUE(dashboard.WaitUntil(CountOn(StateTopic, all.size()), Within)) << dashboard.Payloads(StateTopic).size();
    publisher->Stop(DrainTime);

    EXPECT_EQ(dashboard.PayloadsBeforeMarker(StateTopic, Within), all);
    const MqttCounts counts = publisher->Counts();
    // Published equals seventy, and with queued and dropped at zero, nothing stayed behind.
    EXPECT_EQ(counts.published, all.size());
    EXPECT_EQ(counts.queued, 0u);
    EXPECT_EQ(counts.dropped, 0u);
}

TEST_F(PublisherAgainstBroker, AFullQueueDropsTheOldestAndCountsThem)
{
    BrokerSubscriber dashboard("dashboard", true);
    ASSERT_TRUE(dashboard.LeaveSessionBehind(broker, StateTopic, Within)) << broker.Log();
    // The broker is down before the publisher starts, so nothing leaves the queue.
    broker.Stop();
    MqttPublisherOptions options = Options();
    // Capacity 3 against eight readings: the five oldest, 1 to 5, are dropped, and 6, 7 and 8
    // wait.
    options.queueCapacity = 3;
    auto publisher = Started(options);
    for (const std::string& payload : Numbered(1, 8))
        publisher->Publish(payload);
    // Counts read right after Publish already show the drops.
    const MqttCounts waiting = publisher->Counts();
    EXPECT_EQ(waiting.queued, 3u);
    EXPECT_EQ(waiting.dropped, 5u);
    EXPECT_EQ(waiting.published, 0u);
    ASSERT_TRUE(status.WaitFor("cannot reach", Within));

    ASSERT_TRUE(broker.Start()) << broker.Log();
    ASSERT_TRUE(dashboard.Connect(broker.Port(), {StateTopic}));
    ASSERT_TRUE(dashboard.WaitUntil(CountOn(StateTopic, 3), Within));
    publisher->Stop(DrainTime);
    // The survivors arrive in order once the broker is back.
    EXPECT_EQ(dashboard.PayloadsBeforeMarker(StateTopic, Within), Numbered(6, 8));
    EXPECT_EQ(publisher->Counts().published, 3u);
    EXPECT_EQ(publisher->Counts().dropped, 5u);
    // Many attempts failed while the broker was away; that was told once.
    EXPECT_EQ(status.Lines(),
              (std::vector<std::string>{"cannot reach the MQTT broker " + broker.Url() +
                                            ": Connection refused; trying again at growing intervals",
                                        "connected to the MQTT broker " + broker.Url() + " as bench1"}));
}

TEST_F(PublisherAgainstBroker, DeliversAReadingGivenJustBeforeStopping)
{
    BrokerSubscriber watcher("watcher", false);
    ASSERT_TRUE(watcher.Connect(broker.Port(), {StateTopic}));
    auto publisher = Started(Options());
    publisher->Publish("{\"n\":1}");
    publisher->Stop(DrainTime);   // as a one-shot read does: before the connection is even made
    // Stop still delivers the reading within DrainTime, as the one published shows.
    EXPECT_EQ(publisher->Counts().published, 1u);
    EXPECT_EQ(watcher.PayloadsBeforeMarker(StateTopic, Within), (std::vector<std::string>{"{\"n\":1}"}));
}

TEST_F(PublisherAgainstBroker, StopsAtOnceWhenTheBrokerIsAway)
{
    broker.Stop();
    auto publisher = Started(Options());
    publisher->Publish("{\"n\":1}");
    ASSERT_TRUE(status.WaitFor("cannot reach", Within));
    const auto start = steady_clock::now();
    // The broker is away, so Stop does not wait out the five seconds of DrainTime.
    publisher->Stop(DrainTime);
    EXPECT_LT(steady_clock::now() - start, DrainTime) << "waited to drain a queue it could not deliver";
    // The undelivered reading leaves the queue as dropped, and a status line counts it.
    EXPECT_EQ(publisher->Counts().queued, 0u);
    EXPECT_EQ(publisher->Counts().dropped, 1u) << "left undelivered at the end";
    EXPECT_TRUE(status.WaitFor("1 reading never reached the MQTT broker " + broker.Url() + " and is dropped", Within))
        << ::testing::PrintToString(status.Lines());
}

TEST_F(PublisherAgainstBroker, StoppedWhileTheBrokerStallsLeavesTheModuleOffline)
{
    BrokerSubscriber watcher("watcher", false);
    ASSERT_TRUE(watcher.Connect(broker.Port(), {AvailabilityTopic, StateTopic}));
    auto publisher = Started(Options());
    publisher->Publish("{\"n\":1}");
    ASSERT_TRUE(watcher.WaitUntil(CountOn(StateTopic, 1), Within));
    // A paused broker keeps the connection open but answers nothing.
    broker.Pause();
    publisher->Publish("{\"n\":2}");   // goes out and is never acknowledged: "offline" waits behind it
    // The stop bound of 300 ms ends while the broker is still paused.
    publisher->Stop(milliseconds(300));
    broker.Resume();

    // A goodbye would have made the broker drop the last will and keep "online".
    ASSERT_TRUE(watcher.WaitUntil(Holds(AvailabilityTopic, "offline"), Within)) << broker.Log();
    // A subscriber that comes later finds "offline" retained.
    BrokerSubscriber later("later", false);
    ASSERT_TRUE(later.Connect(broker.Port(), {AvailabilityTopic}));
    ASSERT_TRUE(later.WaitUntil(CountOn(AvailabilityTopic, 1), Within));
    EXPECT_EQ(later.Payloads(AvailabilityTopic), (std::vector<std::string>{"offline"})) << "retained";
    // The publisher tells that the broker did not acknowledge before it gave up.
    EXPECT_TRUE(status.WaitFor("did not acknowledge", Within)) << ::testing::PrintToString(status.Lines());
}

TEST_F(PublisherAgainstBroker, ASecondReaderUnderTheSameIdRefusesAndTheFirstGoesOn)
{
    BrokerSubscriber watcher("watcher", false);
    ASSERT_TRUE(watcher.Connect(broker.Port(), {StateTopic}));
    MqttPublisherOptions options = Options();
    // Both readers share this grace of 2 s.
    options.claimGrace = milliseconds(2000);
    auto first = Started(options);
    first->Publish("first 1");
    ASSERT_TRUE(watcher.WaitUntil(CountOn(StateTopic, 1), Within));

    StatusLines secondStatus;
    // Same options, hence the same id bench1, in the same process.
    MqttPublisher second(options, [&](const std::string& line) { secondStatus.Add(line); });
    ASSERT_TRUE(second.Start());
    second.Publish("second 1");
    // The refusal names the holder in the parentheses that follow.
    ASSERT_TRUE(secondStatus.WaitFor("the MQTT id bench1 is in use by another reader (", Within))
        << ::testing::PrintToString(secondStatus.Lines()) << broker.Log();
    EXPECT_TRUE(second.Refused());
    EXPECT_NE(second.Refusal().find("give each reader its own --mqtt-id"), std::string::npos) << second.Refusal();
    // Readings given after the refusal are not sent either.
    second.Publish("second 2");
    first->Publish("first 2");
    // The first reader goes on publishing.
    ASSERT_TRUE(watcher.WaitUntil(Holds(StateTopic, "first 2"), Within)) << broker.Log();
    second.Stop(DrainTime);
    first->Stop(DrainTime);

    EXPECT_EQ(watcher.PayloadsBeforeMarker(StateTopic, Within), (std::vector<std::string>{"first 1", "first 2"}));
    EXPECT_EQ(second.Counts().published, 0u);
    // Both of the second reader's readings are counted as dropped, and none as published.
    EXPECT_EQ(second.Counts().dropped, 2u);
    EXPECT_EQ(first->Counts().published, 2u);
}

TEST_F(PublisherAgainstBroker, AMarkerLeftByADeadReaderHoldsUpTheNextOneOnlyForTheGrace)
{
    BrokerSubscriber watcher("watcher", false);
    ASSERT_TRUE(watcher.Connect(broker.Port(), {StateTopic, "vevozi/bench1/owner"}));
    // What a reader that was killed leaves behind.
    const std::string stale = "elsewhere:99:00000001 1";
    // Another client leaves the marker retained on the owner topic, as a killed reader would.
    BrokerSubscriber dead("dead", false);
    ASSERT_TRUE(dead.Connect(broker.Port(), {}));
    ASSERT_TRUE(dead.PublishRetained("vevozi/bench1/owner", stale));
    ASSERT_TRUE(watcher.WaitUntil(Holds("vevozi/bench1/owner", stale), Within));

    MqttPublisherOptions options = Options();
    // A short grace of 500 ms keeps the test brief.
    options.claimGrace = milliseconds(500);
    const auto start = steady_clock::now();
    auto publisher = Started(options);
    publisher->Publish("{\"n\":1}");
    ASSERT_TRUE(watcher.WaitUntil(CountOn(StateTopic, 1), Within)) << broker.Log();
    // The first reading waits at least the grace, measured from before Started.
    EXPECT_GE(steady_clock::now() - start, options.claimGrace) << "published before the grace was over";
    EXPECT_FALSE(publisher->Refused());
    const std::vector<std::string> markers = watcher.Payloads("vevozi/bench1/owner");
    // Two markers: the stale one and the one this publisher claimed with.
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_NE(markers.back(), stale) << "claimed";
    publisher->Stop(DrainTime);

    // A clean stop takes the marker away: nothing retained under the id but "offline".
    BrokerSubscriber late("late", false);
    ASSERT_TRUE(late.Connect(broker.Port(), {"vevozi/bench1/#"}));
    ASSERT_TRUE(late.WaitUntil(CountOn(AvailabilityTopic, 1), Within));
    // Nothing is left on the owner topic.
    EXPECT_EQ(late.PayloadsBeforeMarker("vevozi/bench1/owner", Within), std::vector<std::string>{});
}

TEST(LockedBroker, RefusesAWrongPasswordAndTakesTheRightOne)
{
    // The broker wants user meter with this password.
    TestBroker broker(BrokerUser{"meter", "right horse"});
    ASSERT_TRUE(broker.Start()) << broker.Log();
    BrokerSubscriber watcher("watcher", false);
    // The watcher needs the login too.
    watcher.SetLogin("meter", "right horse");
    ASSERT_TRUE(watcher.Connect(broker.Port(), {StateTopic}));

    MqttPublisherOptions options;
    options.broker = {"127.0.0.1", broker.Port()};
    options.id = "bench1";
    options.user = "meter";
    options.password = "wrong";
    StatusLines wrongStatus;
    {
        MqttPublisher wrong(options, [&](const std::string& line) { wrongStatus.Add(line); });
        ASSERT_TRUE(wrong.Start());
        wrong.Publish("{\"n\":0}");
        // The broker's own refusal text is passed through in the status line.
        EXPECT_TRUE(wrongStatus.WaitFor("refused the connection: Connection Refused: not authorised.", Within))
            << ::testing::PrintToString(wrongStatus.Lines());
        // Inside a block, so the wrong publisher is destroyed before the right one starts.
        wrong.Stop(DrainTime);
    }

    options.password = "right horse";
    // An empty status callback: this publisher reports nowhere.
    MqttPublisher right(options, {});
    ASSERT_TRUE(right.Start());
    right.Publish("{\"n\":1}");
    ASSERT_TRUE(watcher.WaitUntil(CountOn(StateTopic, 1), Within));
    // Only the reading sent with the right password arrives; the reading of the refused publisher
    // never reached the broker.
    EXPECT_EQ(watcher.Payloads(StateTopic), (std::vector<std::string>{"{\"n\":1}"}));
}
} // namespace
