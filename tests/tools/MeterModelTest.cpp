// The simulated readings: plausible, consistent with each other, and adding up to energy.
#include "tools/sim/MeterModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace std::chrono;

namespace {
// A default-constructed time point, the clock's epoch; every model here is built at it, so each
// reading is taken at a plain offset from zero.
const MeterModel::Clock::time_point Start{};

TEST(MeterModel, ReadingsStayPlausibleAndPowerIsVoltsTimesAmpsTimesPf)
{
    MeterModel meter(Start);
    for (int s = 0; s < 3600; s += 7) {
        const MeasurementValues v = meter.Read(Start + seconds(s));
        EXPECT_NEAR(v.voltage, 2300, 30) << s;      // 230 V +- 3 V
        EXPECT_NEAR(v.frequency, 500, 1) << s;      // 50.0 Hz +- 0.1
        EXPECT_NEAR(v.powerFactor, 95, 4) << s;
        // Units follow from the formula: voltage in tenths of a volt, current in milliamps, power
        // factor in hundredths, power in tenths of a watt. For example, 2300, 2000 and 95 give 230
        // V × 2 A × 0.95 = 437 W, so 4370 is expected; the 1% tolerance absorbs the rounding of
        // integer readings.
        const double expectedTenthsW = v.voltage / 10.0 * v.current / 1000.0 * v.powerFactor / 100.0 * 10.0;
        EXPECT_NEAR(v.power, expectedTenthsW, expectedTenthsW * 0.01) << s;
    }
}

TEST(MeterModel, EnergyAddsUpThePowerOverTime)
{
    MeterModel meter(Start);
    double meanPowerW = 0;
    int samples = 0;
    // One sample a second for the hour, starting at 1 s. Their mean in watts, held for one hour,
    // equals the energy in watt-hours.
    for (int s = 1; s <= 3600; ++s, ++samples)
        meanPowerW += meter.Read(Start + seconds(s)).power / 10.0;
    meanPowerW /= samples;
    EXPECT_NEAR(meter.EnergyWh(Start + hours(1)), meanPowerW, meanPowerW * 0.01);
}

TEST(MeterModel, SetEnergyStartsCountingFromTheNewValue)
{
    MeterModel meter(Start);
    // Resetting at two hours checks that the counter restarts from the given value at the given
    // time, not from construction.
    meter.SetEnergyWh(0, Start + hours(2));
    EXPECT_EQ(meter.EnergyWh(Start + hours(2)), 0u);
    const uint32_t afterHalfHour = meter.EnergyWh(Start + hours(2) + minutes(30));
    // Over half an hour, 350 to 600 Wh bounds the mean load between 700 and 1200 W.
    EXPECT_GT(afterHalfHour, 350u);
    EXPECT_LT(afterHalfHour, 600u);
}
TEST(MeterModel, EachAddressHasItsOwnLoadAndEnergyAndAddressOneTheDefault)
{
    const MeterProfile first = ProfileForAddress(1);
    EXPECT_EQ(first.loadFactor, MeterProfile{}.loadFactor);
    EXPECT_EQ(first.driftShiftS, 0.0);
    EXPECT_EQ(first.startEnergyWh, 0u);
    EXPECT_EQ(ProfileForAddress(247).startEnergyWh, 24600000u);

    std::vector<double> loads;
    for (unsigned address = 1; address <= 247; ++address) {
        MeterModel meter(Start, ProfileForAddress(static_cast<uint8_t>(address)));
        for (int s = 0; s < 600; s += 13) {
            const MeasurementValues v = meter.Read(Start + seconds(s));
            // 23000 tenths of a watt is the 2300 W named in the message.
            EXPECT_LT(v.power, 23000u) << "address " << address << " reaches the 2300 W alarm at " << s << " s";
            EXPECT_GT(v.current, 1500u) << "address " << address;
        }
        loads.push_back(ProfileForAddress(static_cast<uint8_t>(address)).loadFactor);
    }
    // The first 131 addresses measure 131 different loads.
    std::sort(loads.begin(), loads.begin() + 131);
    // After sorting, adjacent_find finds no equal neighbours only if all 131 load factors differ.
    EXPECT_EQ(std::adjacent_find(loads.begin(), loads.begin() + 131), loads.begin() + 131);
}
} // namespace
