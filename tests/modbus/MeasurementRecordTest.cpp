#include "modbus/MeasurementRecord.h"

#include <gtest/gtest.h>

TEST(MeasurementRecord, ThirtyTwoBitQuantitiesAreLowWordFirst)
{
    MeasurementRecord r{};
    // Register 1 = 0x1234 (low word), register 2 = 0x0001 (high word): 70196 mA.
    r[2] = 0x12; r[3] = 0x34; r[4] = 0x00; r[5] = 0x01;
    // Power: register 3 = 0x0000, register 4 = 0x0002 -> 131072.
    r[8] = 0x00; r[9] = 0x02;
    // Energy: register 5 = 0xFFFF, register 6 = 0x0000 -> 65535.
    r[10] = 0xFF; r[11] = 0xFF;
    r[0] = 0x08; r[1] = 0xFD;     // 2301 -> 230.1 V
    r[14] = 0x01; r[15] = 0xF4;   // 500 -> 50.0 Hz
    r[16] = 0x00; r[17] = 0x64;   // 100 -> 1.00
    r[18] = 0xFF; r[19] = 0xFF;   // alarm on
    const MeasurementValues v = DecodeMeasurement(r);
    EXPECT_EQ(v.current, 70196u);
    EXPECT_EQ(v.power, 131072u);
    EXPECT_EQ(v.energy, 65535u);
    EXPECT_EQ(v.voltage, 2301u);
    EXPECT_EQ(v.frequency, 500u);
    EXPECT_EQ(v.powerFactor, 100u);
    EXPECT_TRUE(v.AlarmOn());
    r[19] = 0xFE;
    EXPECT_FALSE(DecodeMeasurement(r).AlarmOn());
}
