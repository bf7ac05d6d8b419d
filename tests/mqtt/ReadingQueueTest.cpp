// The queue of readings waiting for the broker: order, the bound, and what a full queue drops.
#include "mqtt/ReadingQueue.h"
#include "mqtt/ReconnectBackoff.h"

#include <gtest/gtest.h>

namespace {
// Takes and acknowledges everything waiting, as a connected broker would.
std::vector<std::string> DeliverAll(ReadingQueue& queue)
{
    // TakeNext hands out nothing while a reading is out, so each one must be acknowledged before
    // the next. The loop ends when TakeNext returns empty.
    std::vector<std::string> delivered;
    while (const auto next = queue.TakeNext()) {
        delivered.push_back(next->payload);
        queue.Acknowledge();
    }
    return delivered;
}

struct OverflowCase {
    const char* name;
    std::size_t capacity;
    bool oneOut;                       // "1" is out for delivery before the rest come
    std::vector<std::string> delivered;
    uint64_t dropped;
};

void PrintTo(const OverflowCase& c, std::ostream* os) { *os << c.name; }

class QueueOverflow : public ::testing::TestWithParam<OverflowCase> {};

// "1" to "6" arrive; what reaches the broker and what was dropped.
TEST_P(QueueOverflow, DropsTheOldestNotOutForDelivery)
{
    const OverflowCase& c = GetParam();
    ReadingQueue queue(c.capacity);
    queue.Push("1");
    // "1" is taken before the others arrive, so it is out for delivery when the queue overflows.
    if (c.oneOut) {
        ASSERT_EQ(queue.TakeNext()->payload, "1");
    }
    for (const char* p : {"2", "3", "4", "5", "6"})
        queue.Push(p);
    // The reading that is out still counts toward Size, so the size is the capacity once six have
    // arrived.
    EXPECT_EQ(queue.Size(), std::min<std::size_t>(c.capacity, 6));
    EXPECT_EQ(queue.Dropped(), c.dropped);
    // "1" is acknowledged here because DeliverAll never sees it. It is put back in front so the
    // list matches the order of delivery.
    if (c.oneOut)
        queue.Acknowledge();
    std::vector<std::string> delivered = DeliverAll(queue);
    if (c.oneOut)
        delivered.insert(delivered.begin(), "1");
    EXPECT_EQ(delivered, c.delivered);
    EXPECT_EQ(queue.Delivered(), c.delivered.size());
}

// Worked example, capacity 3 with nothing out: "1" to "3" fill the queue, and each of "4" to "6"
// drops the oldest, so "4","5","6" remain and 3 are dropped. With "1" out it keeps its place, only
// two others fit, so "2","3","4" are dropped and "1","5","6" are delivered.
INSTANTIATE_TEST_SUITE_P(
    Readings, QueueOverflow,
    ::testing::Values(OverflowCase{"room for all", 10, false, {"1", "2", "3", "4", "5", "6"}, 0},
                      OverflowCase{"exactly full", 6, false, {"1", "2", "3", "4", "5", "6"}, 0},
                      OverflowCase{"full keeps the newest", 3, false, {"4", "5", "6"}, 3},
                      OverflowCase{"the one out stays", 3, true, {"1", "5", "6"}, 3},
                      OverflowCase{"one place, nothing out", 1, false, {"6"}, 5},
                      OverflowCase{"one place, taken by the one out", 1, true, {"1"}, 5}),
    [](const auto& row) {
        // gtest row names may hold only letters, digits and '_', so spaces and commas become '_'.
        std::string name = row.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(ReadingQueue, HandsOutOneAtATimeUntilAcknowledged)
{
    ReadingQueue queue(10);
    queue.Push("a");
    queue.Push("b");
    EXPECT_EQ(queue.TakeNext()->payload, "a");
    EXPECT_EQ(queue.TakeNext(), std::nullopt) << "a second one while the first is out";
    EXPECT_EQ(queue.Size(), 2u) << "the one out still counts as queued";
    queue.Acknowledge();
    EXPECT_EQ(queue.TakeNext()->payload, "b");
    queue.Acknowledge();
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Delivered(), 2u);
}

TEST(ReadingQueue, OneThatCannotBeSentIsDroppedAndTheNextFollows)
{
    ReadingQueue queue(10);
    queue.Push("a");
    queue.Push("b");
    ASSERT_EQ(queue.TakeNext()->payload, "a");
    // GiveUp drops the reading that is out and counts it as dropped, which frees TakeNext to hand
    // out the next one.
    queue.GiveUp();
    EXPECT_EQ(queue.Dropped(), 1u);
    EXPECT_EQ(queue.TakeNext()->payload, "b");
}

TEST(ReconnectBackoff, DoublesUpToTheLongestAndStartsOverWhenConnected)
{
    using std::chrono::milliseconds;
    // Worked example: 1000 doubles to 2000, 4000, 8000 and 16000. The next 32000 is capped at
    // 30000, and the wait stays there.
    ReconnectBackoff backoff(milliseconds(1000), milliseconds(30000));
    std::vector<long long> waits;
    for (int i = 0; i < 7; ++i)
        waits.push_back(backoff.Next().count());
    EXPECT_EQ(waits, (std::vector<long long>{1000, 2000, 4000, 8000, 16000, 30000, 30000}));
    // Reset starts the doubling again from the first wait.
    backoff.Reset();
    EXPECT_EQ(backoff.Next(), milliseconds(1000));
}
} // namespace
