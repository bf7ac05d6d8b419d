// The measuring flag's pauses: never shorter than asked, over at once when the flag is cleared.
#include "core/MeasuringFlag.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>

using namespace std::chrono;

TEST(MeasuringFlagPause, NeverEndsBeforeItsTime)
{
    // The last stretch of a pause is waited out apart from the timed wait: it must still end
    // at its time, not at the early wake-up.
    MeasuringFlag measuring{true};
    for (int i = 0; i < 20; ++i) {
        const auto until = MeasuringFlag::Clock::now() + milliseconds(5);
        EXPECT_TRUE(measuring.PauseWhileSet(until));
        EXPECT_GE(MeasuringFlag::Clock::now(), until) << "pause " << i;
    }
}

TEST(MeasuringFlagPause, ClearingTheFlagEndsThePauseAtOnce)
{
    MeasuringFlag measuring{true};
    const auto start = MeasuringFlag::Clock::now();
    auto pause = std::async(std::launch::async, [&] { return measuring.PauseWhileSet(seconds(30)); });
    measuring = false;
    ASSERT_EQ(pause.wait_for(seconds(10)), std::future_status::ready) << "a 30 s pause still running";
    EXPECT_FALSE(pause.get());
    EXPECT_LT(MeasuringFlag::Clock::now() - start, seconds(10));
    EXPECT_FALSE(measuring.PauseWhileSet(seconds(30))) << "a pause of a cleared flag ends at once";
}
