// Where the modules behind one reader publish: today's single module keeps today's topics,
// modules at addresses get their own, and layouts that would mix two modules are refused.
#include "mqtt/ModuleLayout.h"

#include <gtest/gtest.h>

namespace {
TEST(ModuleLayout, TheOneModuleOfTodayPublishesExactlyAsBefore)
{
    // A single module without an address, given as a default MqttModule, takes the reader's id, so
    // its topics are the reader's and it has no availability of its own.
    const PublisherLayout layout = LayOutModules("vevozi", "bench1", {MqttModule{}}, "ttyUSB0");
    ASSERT_EQ(layout.error, "");
    ASSERT_EQ(layout.modules.size(), 1u);
    const ModuleLayout& module = layout.modules[0];
    EXPECT_EQ(module.id, "bench1");
    EXPECT_EQ(module.topics.state, "vevozi/bench1/state");
    EXPECT_EQ(module.topics.availability, "vevozi/bench1/availability");
    EXPECT_EQ(layout.reader.availability, "vevozi/bench1/availability");
    EXPECT_FALSE(module.ownAvailability);
}

TEST(ModuleLayout, ModulesAtAddressesAreNamedByNameOrByTheReaderAndTheAddress)
{
    const PublisherLayout layout = LayOutModules(
        "site", "kitchen", {MqttModule{0xA3, "", ""}, MqttModule{0x01, "Heat pump (north)", "Cellar"}}, "");
    ASSERT_EQ(layout.error, "");
    // An unnamed module is named by the reader id and the lower-case hex address, kitchen_a3; a
    // named one is named by its name in lower case, with each run of other characters turned into
    // one underscore and none left at the end, so "Heat pump (north)" becomes heat_pump_north.
    EXPECT_EQ(layout.modules[0].id, "kitchen_a3");
    EXPECT_EQ(layout.modules[0].name, "Energy meter at 0xA3");
    EXPECT_EQ(layout.modules[1].id, "heat_pump_north");
    EXPECT_EQ(layout.modules[1].name, "Heat pump (north)");
    EXPECT_EQ(layout.modules[1].suggestedArea, "Cellar");
    EXPECT_EQ(layout.modules[1].topics.availability, "site/heat_pump_north/availability");
    // The reader keeps its own availability topic beside the modules' topics.
    EXPECT_EQ(layout.reader.availability, "site/kitchen/availability");
}

struct BadLayoutCase {
    const char* name;
    std::vector<MqttModule> modules;
    const char* error;
};

// gtest prints a failing parameter with this, so a failure names its row instead of dumping the
// struct's bytes.
void PrintTo(const BadLayoutCase& c, std::ostream* os) { *os << c.name; }

class BadLayout : public ::testing::TestWithParam<BadLayoutCase> {};
TEST_P(BadLayout, IsRefused)
{
    // Every bad layout is tried under the reader id kitchen, and the error must match word for
    // word.
    EXPECT_EQ(LayOutModules("site", "kitchen", GetParam().modules, "").error, GetParam().error);
}
// Names compare without regard to case, Oven against oven, and against the reader's id, Kitchen
// against kitchen; the lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Layouts, BadLayout,
    ::testing::Values(
        BadLayoutCase{"none", {}, "no module to publish"},
        BadLayoutCase{"one_of_several_without_address", {MqttModule{}, MqttModule{0x02, "", ""}},
                      "several modules on one bus need an address each"},
        BadLayoutCase{"two_of_one_name", {MqttModule{0x01, "Oven", ""}, MqttModule{0x02, "oven", ""}},
                      "two modules, or a module and the reader, would both be oven"},
        BadLayoutCase{"a_module_named_as_the_reader", {MqttModule{0x01, "Kitchen", ""}},
                      "two modules, or a module and the reader, would both be kitchen"}),
    [](const auto& row) { return std::string(row.param.name); });
} // namespace
