// The Home Assistant discovery configs, parsed with a real JSON parser.
#include "readings/ReadingJson.h"
#include "mqtt/Discovery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {
struct EntityCase {
    const char* topic;
    const char* key;
    const char* deviceClass;
    const char* unit;         // "" for none
    const char* stateClass;   // "" for none
};

void PrintTo(const EntityCase& c, std::ostream* os) { *os << c.topic; }

QJsonObject ParseObject(const std::string& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << " in " << json;
    EXPECT_TRUE(doc.isObject()) << json;
    return doc.object();
}

std::string Text(const QJsonObject& o, const char* key)
{
    return o.value(key).toString().toStdString();
}

const MqttTopics Topics = TopicsFor("site", "kitchen");

std::vector<RetainedMessage> Configs()
{
    return DiscoveryConfigs("kitchen", Topics);
}

const RetainedMessage* Find(const std::vector<RetainedMessage>& configs, const std::string& topic)
{
    for (const RetainedMessage& m : configs)
        if (m.topic == topic)
            return &m;
    return nullptr;
}

class DiscoveryEntity : public ::testing::TestWithParam<EntityCase> {};

TEST_P(DiscoveryEntity, DescribesTheSensorForHomeAssistant)
{
    const EntityCase& c = GetParam();
    const std::vector<RetainedMessage> configs = Configs();
    const RetainedMessage* config = Find(configs, c.topic);
    ASSERT_NE(config, nullptr) << "no config on " << c.topic;
    const QJsonObject o = ParseObject(config->payload);
    EXPECT_EQ(Text(o, "unique_id"), std::string("kitchen_") + c.key);
    EXPECT_EQ(Text(o, "state_topic"), "site/kitchen/state");
    EXPECT_EQ(Text(o, "availability_topic"), "site/kitchen/availability");
    EXPECT_EQ(Text(o, "payload_available"), "online");
    EXPECT_EQ(Text(o, "payload_not_available"), "offline");
    EXPECT_EQ(Text(o, "device_class"), c.deviceClass);
    EXPECT_EQ(Text(o, "unit_of_measurement"), c.unit);
    EXPECT_EQ(o.contains("unit_of_measurement"), *c.unit != '\0');
    EXPECT_EQ(Text(o, "state_class"), c.stateClass);
    EXPECT_FALSE(Text(o, "name").empty());
    const std::string value = std::string("value_json.") + c.key;
    // Takes the value by its key; a failed read, without values, shows as unknown.
    EXPECT_NE(Text(o, "value_template").find(value + " is defined else None }}"), std::string::npos)
        << Text(o, "value_template");
}

INSTANTIATE_TEST_SUITE_P(
    SixSensorsAndTheAlarm, DiscoveryEntity,
    ::testing::Values(
        EntityCase{"homeassistant/sensor/kitchen_voltage_v/config", "voltage_v", "voltage", "V", "measurement"},
        EntityCase{"homeassistant/sensor/kitchen_current_a/config", "current_a", "current", "A", "measurement"},
        EntityCase{"homeassistant/sensor/kitchen_power_w/config", "power_w", "power", "W", "measurement"},
        EntityCase{"homeassistant/sensor/kitchen_energy_wh/config", "energy_wh", "energy", "Wh", "total_increasing"},
        EntityCase{"homeassistant/sensor/kitchen_frequency_hz/config", "frequency_hz", "frequency", "Hz",
                   "measurement"},
        EntityCase{"homeassistant/sensor/kitchen_power_factor/config", "power_factor", "power_factor", "",
                   "measurement"},
        EntityCase{"homeassistant/binary_sensor/kitchen_alarm/config", "alarm", "problem", "", ""}));

TEST(Discovery, PutsAllSevenOnOneDevice)
{
    const std::vector<RetainedMessage> configs = Configs();
    ASSERT_EQ(configs.size(), 7u);
    const QJsonObject device = ParseObject(configs.front().payload).value("device").toObject();
    EXPECT_EQ(device.value("identifiers").toArray().size(), 1);
    EXPECT_EQ(device.value("name").toString(), "kitchen");
    EXPECT_FALSE(device.value("sw_version").toString().isEmpty());
    for (const RetainedMessage& m : configs)
        EXPECT_EQ(ParseObject(m.payload).value("device").toObject(), device) << m.topic;
}

TEST(Discovery, TakesEveryValueFromAKeyTheStateObjectHas)
{
    MeasurementValues v{};
    v.voltage = 2301;
    const QJsonObject state = ParseObject(FormatReadingJson(Reading::Answered({}, v)));
    for (const RetainedMessage& m : Configs()) {
        const std::string key = Text(ParseObject(m.payload), "unique_id").substr(std::string("kitchen_").size());
        EXPECT_TRUE(state.contains(QString::fromStdString(key))) << key << " is no key of " << FormatReadingJson(Reading::Answered({}, v));
    }
}

TEST(Discovery, ASensorShowsTheValueAsItIs)
{
    const std::vector<RetainedMessage> configs = Configs();
    const RetainedMessage* voltage = Find(configs, "homeassistant/sensor/kitchen_voltage_v/config");
    ASSERT_NE(voltage, nullptr);
    EXPECT_EQ(Text(ParseObject(voltage->payload), "value_template"),
              "{{ value_json.voltage_v if value_json.voltage_v is defined else None }}");
}

TEST(Discovery, TheBinarySensorSaysOnOrOff)
{
    const std::vector<RetainedMessage> configs = Configs();
    const RetainedMessage* alarm = Find(configs, "homeassistant/binary_sensor/kitchen_alarm/config");
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(Text(ParseObject(alarm->payload), "value_template"),
              "{{ ('ON' if value_json.alarm else 'OFF') if value_json.alarm is defined else None }}");
}
} // namespace
