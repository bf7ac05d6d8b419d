// What the line carries when several modules answer at once: replies OR-ed byte for byte from
// where each starts, silent ones left out, one that starts after the line fell quiet apart.
#include "tools/sim/BusCollision.h"

#include <gtest/gtest.h>

using namespace std::chrono;

namespace {
struct CollisionCase {
    const char* name;
    std::vector<LineReply> replies;
    std::vector<LineReply> line;
};

// Lets gtest print a failing parameter by its name instead of dumping its byte vectors.
void PrintTo(const CollisionCase& c, std::ostream* os) { *os << c.name; }

class BusCollision : public ::testing::TestWithParam<CollisionCase> {};

// At 9600 baud a byte takes 1.042 ms: 3 ms after a reply's start is within its third byte.
TEST_P(BusCollision, CarriesTheRepliesOverlaid)
{
    // At 9600 baud one byte lasts 1.042 ms, which places each reply's start on a byte index: 3 ms
    // / 1.042 gives index 2 and 2 ms gives index 1.
    const std::vector<LineReply> line = OnTheLine(GetParam().replies, 9600);
    // The transmission counts must match before the loop indexes both vectors by i.
    ASSERT_EQ(line.size(), GetParam().line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        EXPECT_EQ(line[i].bytes, GetParam().line[i].bytes) << "transmission " << i;
        EXPECT_EQ(line[i].delay, GetParam().line[i].delay) << "transmission " << i;
    }
}

// For ALaterReplyOverlapsFromItsByte, the first reply sends 01 01 alone. From byte 2 the two
// replies OR to 11 11, and the later one finishes alone with 10 10, giving six bytes from 0 ms. In
// the last case, the first reply ends at about 2.1 ms, long before 10 ms, so it stays separate.
// The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Model, BusCollision,
    ::testing::Values(
        CollisionCase{"NobodyAnswers", {}, {}},
        CollisionCase{"OneReplyAsItIs", {{{0xF8, 0x42, 0xC2, 0x41}, milliseconds(0)}},
                      {{{0xF8, 0x42, 0xC2, 0x41}, milliseconds(0)}}},
        CollisionCase{"SilentModulesAddNothing",
                      {{{}, milliseconds(0)}, {{0x01, 0x02}, milliseconds(5)}, {{}, milliseconds(9)}},
                      {{{0x01, 0x02}, milliseconds(5)}}},
        CollisionCase{"AlignedRepliesOred",
                      {{{0x0F, 0xF0, 0x11}, milliseconds(0)}, {{0xF0, 0x0F, 0x22}, milliseconds(0)}},
                      {{{0xFF, 0xFF, 0x33}, milliseconds(0)}}},
        CollisionCase{"TheLongerRunsOnAlone",
                      {{{0x01, 0x02}, milliseconds(0)}, {{0x10, 0x20, 0x30, 0x40}, milliseconds(0)}},
                      {{{0x11, 0x22, 0x30, 0x40}, milliseconds(0)}}},
        CollisionCase{"ALaterReplyOverlapsFromItsByte",
                      {{{0x01, 0x01, 0x01, 0x01}, milliseconds(0)}, {{0x10, 0x10, 0x10, 0x10}, milliseconds(3)}},
                      {{{0x01, 0x01, 0x11, 0x11, 0x10, 0x10}, milliseconds(0)}}},
        CollisionCase{"EarliestFirstWhateverTheOrder",
                      {{{0x10}, milliseconds(2)}, {{0x01, 0x01, 0x01}, milliseconds(0)}},
                      {{{0x01, 0x11, 0x01}, milliseconds(0)}}},
        CollisionCase{"AReplyAfterTheLineFellQuietIsItsOwn",
                      {{{0x01, 0x02}, milliseconds(0)}, {{0x10, 0x20}, milliseconds(10)}},
                      {{{0x01, 0x02}, milliseconds(0)}, {{0x10, 0x20}, milliseconds(10)}}}),
    [](const ::testing::TestParamInfo<CollisionCase>& param) { return std::string(param.param.name); });
} // namespace
