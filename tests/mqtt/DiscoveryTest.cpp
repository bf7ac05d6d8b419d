// The Home Assistant discovery configs, parsed with a real JSON parser.
#include "Version.h"
#include "readings/ReadingJson.h"
#include "mqtt/Discovery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {
// One expected discovery entity: its config topic, its state key, and the Home Assistant classes
// and unit it should declare.
struct EntityCase {
    const char* topic;
    const char* key;
    const char* deviceClass;
    const char* unit;         // "" for none
    const char* stateClass;   // "" for none
};

// Names each parameterised case by its topic in gtest output.
void PrintTo(const EntityCase& c, std::ostream* os) { *os << c.topic; }

// Records any parse failure but still returns, giving an empty object for invalid input, so the
// later checks fail on missing keys instead of crashing.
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
    // A missing key or a non-string value yields "", which is how the "" rows for no unit or no
    // state class compare equal.
    return o.value(key).toString().toStdString();
}

// The one module of today's layout, on ttyUSB0, under the reader's id "kitchen".
ModuleLayout Kitchen()
{
    // at(0) throws if the layout produced no module, which fails the test.
    return LayOutModules("site", "kitchen", {MqttModule{}}, "ttyUSB0").modules.at(0);
}

std::vector<RetainedMessage> Configs()
{
    return DiscoveryConfigs(Kitchen());
}

// Each entry of the entity's availability list: its topic.
std::vector<std::string> AvailabilityTopics(const QJsonObject& config)
{
    std::vector<std::string> topics;
    // Every entry must also carry the online/offline payloads, not just a topic.
    for (const QJsonValue& entry : config.value("availability").toArray()) {
        const QJsonObject o = entry.toObject();
        EXPECT_EQ(o.value("payload_available").toString(), "online");
        EXPECT_EQ(o.value("payload_not_available").toString(), "offline");
        topics.push_back(o.value("topic").toString().toStdString());
    }
    return topics;
}

const RetainedMessage* Find(const std::vector<RetainedMessage>& configs, const std::string& topic)
{
    for (const RetainedMessage& m : configs)
        if (m.topic == topic)
            return &m;
    // Returns nullptr when no config is on that topic; callers ASSERT on it before dereferencing.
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
    // Offset 14 is the length of "homeassistant/": "homeassistant/sensor/kitchen_voltage_v/config"
    // gives "sensor", so the expected default_entity_id is "sensor.kitchen_voltage_v".
    const std::string component = std::string(c.topic).substr(14, std::string(c.topic).find('/', 14) - 14);
    EXPECT_EQ(Text(o, "default_entity_id"), component + ".kitchen_" + c.key);
    EXPECT_FALSE(o.contains("object_id")) << "replaced by default_entity_id";
    EXPECT_EQ(Text(o, "state_topic"), "site/kitchen/state");
    EXPECT_EQ(AvailabilityTopics(o), std::vector<std::string>{"site/kitchen/availability"});
    EXPECT_EQ(Text(o, "availability_mode"), "all");
    EXPECT_EQ(Text(o, "device_class"), c.deviceClass);
    EXPECT_EQ(Text(o, "unit_of_measurement"), c.unit);
    // Because Text returns "" for a missing key, this line is what checks that entities without a
    // unit omit the key entirely.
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
    // Six sensors plus the alarm binary sensor.
    ASSERT_EQ(configs.size(), 7u);
    const QJsonObject device = ParseObject(configs.front().payload).value("device").toObject();
    EXPECT_EQ(device.value("identifiers").toArray().size(), 1);
    // The device identifier is the reader id behind a fixed "vevozi_" prefix.
    EXPECT_EQ(device.value("identifiers").toArray().at(0).toString(), "vevozi_kitchen");
    EXPECT_EQ(device.value("name").toString(), "Energy meter on ttyUSB0 at 0xF8") << "the port and the address";
    EXPECT_FALSE(device.contains("suggested_area"));
    EXPECT_FALSE(device.value("sw_version").toString().isEmpty());
    for (const RetainedMessage& m : configs)
        EXPECT_EQ(ParseObject(m.payload).value("device").toObject(), device) << m.topic;
}

TEST(Discovery, NamesItsOrigin)
{
    for (const RetainedMessage& m : Configs()) {
        const QJsonObject origin = ParseObject(m.payload).value("origin").toObject();
        EXPECT_EQ(origin.value("name").toString(), "vevozi") << m.topic;
        EXPECT_EQ(origin.value("sw_version").toString(), VevoziVersion) << m.topic;
        // Only the scheme prefix is checked, not the address.
        EXPECT_TRUE(origin.value("support_url").toString().startsWith("https://")) << m.topic;
    }
}

TEST(Discovery, GivesTheModulesNameAndAreaWhereTheSettingsHaveThem)
{
    // No address, a name containing quotes (which the JSON must escape), and an area.
    const ModuleLayout oven =
        LayOutModules("site", "kitchen", {MqttModule{std::nullopt, "Oven \"left\"", "Kitchen"}}, "ttyUSB0").modules.at(0);
    const QJsonObject device = ParseObject(DiscoveryConfigs(oven).front().payload).value("device").toObject();
    EXPECT_EQ(device.value("name").toString(), "Oven \"left\"");
    EXPECT_EQ(device.value("suggested_area").toString(), "Kitchen");
}

TEST(Discovery, AModuleAtAnAddressFollowsTheReaderAndItself)
{
    // Two modules at addresses 0xA3 and 0x07; the unnamed one takes the reader id plus its hex
    // address ("kitchen_a3"), and the named one takes its name, giving "oven" in its topics.
    const PublisherLayout layout =
        LayOutModules("site", "kitchen", {MqttModule{0xA3, "", ""}, MqttModule{0x07, "Oven", ""}}, "ttyUSB0");
    // An empty error means the layout was accepted.
    ASSERT_EQ(layout.error, "");
    ASSERT_EQ(layout.modules.size(), 2u);
    const std::vector<RetainedMessage> first = DiscoveryConfigs(layout.modules[0]);
    EXPECT_EQ(first.front().topic, "homeassistant/sensor/kitchen_a3_voltage_v/config");
    const QJsonObject o = ParseObject(first.front().payload);
    EXPECT_EQ(Text(o, "state_topic"), "site/kitchen_a3/state");
    EXPECT_EQ(AvailabilityTopics(o),
              (std::vector<std::string>{"site/kitchen/availability", "site/kitchen_a3/availability"}))
        << "the reader's will takes it offline too";
    EXPECT_EQ(o.value("device").toObject().value("name").toString(), "Energy meter on ttyUSB0 at 0xA3");
    EXPECT_EQ(Text(ParseObject(DiscoveryConfigs(layout.modules[1]).front().payload), "state_topic"), "site/oven/state");
}

TEST(Discovery, TakesEveryValueFromAKeyTheStateObjectHas)
{
    MeasurementValues v{};
    v.voltage = 2301;
    // Only voltage is set; the check concerns which keys the state object has, not their values.
    const QJsonObject state = ParseObject(FormatReadingJson(Reading::Answered({}, v)));
    for (const RetainedMessage& m : Configs()) {
        // Stripping the 8-character "kitchen_" prefix leaves the state key, e.g. kitchen_voltage_v
        // gives voltage_v.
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
