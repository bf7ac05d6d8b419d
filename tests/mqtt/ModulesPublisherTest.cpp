// Several modules behind one reader against a real mosquitto: each its own state and
// availability, one that stops answering goes offline alone, and the reader's last will takes
// them all offline when the reader dies.
#include "tests/mqtt/BrokerSubscriber.h"
#include "tests/mqtt/StatusLines.h"
#include "tests/mqtt/TestBroker.h"
#include "tests/support/ChildProcess.h"
#include "mqtt/MqttPublisher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <gtest/gtest.h>

using namespace std::chrono;

namespace {
constexpr milliseconds Within{15000};
constexpr milliseconds DrainTime{5000};
// Module ids follow the layout rule: the reader id kitchen plus each address in lower-case hex.
const std::string ReaderAvailability = "vevozi/kitchen/availability";
const std::string A3State = "vevozi/kitchen_a3/state";
const std::string A3Availability = "vevozi/kitchen_a3/availability";
const std::string SevenState = "vevozi/kitchen_07/state";
const std::string SevenAvailability = "vevozi/kitchen_07/availability";

// The last payload on `topic`; empty when none came.
std::string Last(const BrokerSubscriber& s, const std::string& topic)
{
    // Payloads come in arrival order, so the back is the last.
    const std::vector<std::string> payloads = s.Payloads(topic);
    return payloads.empty() ? std::string() : payloads.back();
}

TEST(ModulesBehindOneReader, EachHasItsOwnTopicsAndOneThatStopsAnsweringGoesOfflineAlone)
{
    TestBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log();
    BrokerSubscriber dashboard("dashboard", false);
    ASSERT_TRUE(dashboard.Connect(broker.Port(), {"vevozi/#"}));
    MqttPublisherOptions options;
    options.broker = {"127.0.0.1", broker.Port()};
    options.id = "kitchen";
    options.modules = {MqttModule{0xA3, "", ""}, MqttModule{0x07, "", ""}};
    options.firstRetry = milliseconds(50);
    StatusLines status;
    MqttPublisher publisher(options, [&](const std::string& line) { status.Add(line); });
    ASSERT_TRUE(publisher.Start()) << publisher.Error();

    // The second argument picks the module by its place in options.modules: 0 is 0xA3, 1 is 0x07.
    publisher.Publish("a3 1", 0);
    publisher.Publish("07 1", 1);
    // This lets the first reading of 07 through before the module is marked as not answering.
    ASSERT_TRUE(dashboard.WaitUntil(CountOn(SevenState, 1), Within));
    publisher.SetModuleAnswering(1, false);
    publisher.Publish("a3 2", 0);
    publisher.Publish("07 failed", 1);
    // Only 07 goes offline; its failed reading is still published on its state topic.
    ASSERT_TRUE(dashboard.WaitUntil(Holds(SevenAvailability, "offline"), Within)) << broker.Log();
    publisher.SetModuleAnswering(1, true);
    publisher.Publish("07 2", 1);
    // The third availability payload is the "online" sent when 07 is marked as answering again.
    ASSERT_TRUE(dashboard.WaitUntil(CountOn(SevenAvailability, 3), Within)) << broker.Log();
    publisher.Stop(DrainTime);

    EXPECT_EQ(dashboard.Payloads(A3State), (std::vector<std::string>{"a3 1", "a3 2"}));
    EXPECT_EQ(dashboard.Payloads(SevenState), (std::vector<std::string>{"07 1", "07 failed", "07 2"}));
    EXPECT_EQ(dashboard.Payloads(SevenAvailability), (std::vector<std::string>{"online", "offline", "online"}));
    EXPECT_EQ(dashboard.Payloads(A3Availability), std::vector<std::string>{"online"}) << "the other stays online";
    // A clean Stop leaves the reader's own availability "offline".
    EXPECT_EQ(Last(dashboard, ReaderAvailability), "offline") << "a clean stop";
    // Nothing goes to the topics of the default id bench1.
    EXPECT_EQ(dashboard.Payloads("vevozi/bench1/state"), std::vector<std::string>{});
}

TEST(ModulesBehindOneReader, TheReadersWillTakesThemAllOffline)
{
    TestBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log();
    BrokerSubscriber dashboard("dashboard", false);
    ASSERT_TRUE(dashboard.Connect(broker.Port(), {"vevozi/#", "homeassistant/sensor/kitchen_a3_power_w/config"}));
    // The child connects and publishes in a process of its own, so that the SIGKILL below ends it
    // without a goodbye.
    ChildProcess reader({MODULES_CHILD_BINARY, std::to_string(broker.Port())});
    ASSERT_TRUE(reader.WaitForOutput("published", Within)) << reader.Finish(Within).err;
    // The child marked 0x07 as not answering and 0xA3 as answering.
    ASSERT_TRUE(dashboard.WaitUntil(Holds(SevenAvailability, "offline"), Within)) << broker.Log();
    ASSERT_TRUE(dashboard.WaitUntil(CountOn(A3State, 1), Within));
    EXPECT_EQ(Last(dashboard, A3Availability), "online");
    EXPECT_EQ(Last(dashboard, ReaderAvailability), "online");

    // Because the reader is killed without a disconnect, the broker publishes the reader's last
    // will on its availability topic.
    reader.Signal(SIGKILL);
    ASSERT_TRUE(dashboard.WaitUntil(Holds(ReaderAvailability, "offline"), Within)) << broker.Log();
    (void)reader.Finish(Within);

    // Every entity follows the reader's topic as well as its module's, all of which must be
    // online: the will alone makes the module that was still answering unavailable.
    const std::vector<std::string> configs = dashboard.Payloads("homeassistant/sensor/kitchen_a3_power_w/config");
    // Exactly one retained discovery config arrives for the power entity of 0xA3.
    ASSERT_EQ(configs.size(), 1u);
    const QJsonObject config = QJsonDocument::fromJson(QByteArray::fromStdString(configs[0])).object();
    EXPECT_EQ(config.value("availability_mode").toString(), "all");
    const QJsonArray availability = config.value("availability").toArray();
    ASSERT_EQ(availability.size(), 2);
    // Both topics are listed in this order: the reader's availability first, then the availability
    // of module 0xA3.
    EXPECT_EQ(availability.at(0).toObject().value("topic").toString().toStdString(), ReaderAvailability);
    EXPECT_EQ(availability.at(1).toObject().value("topic").toString().toStdString(), A3Availability);
    // The device name carries the serial port the child passed and the address in upper-case hex.
    EXPECT_EQ(config.value("device").toObject().value("name").toString(), "Energy meter on ttyUSB0 at 0xA3");
}
} // namespace
