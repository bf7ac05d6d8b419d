/*
 * Tests the pure formatting helpers. FormatGaugeText rounds to the given precision and adds the
 * units after one blank, but only when units are given. FormatGaugeDigits clamps precision to
 * 0..MaxGaugePrecision, and ColorFromBgr reads red from the low byte.
 */
#include "display/GaugeFormat.h"
#include "display/IGauge.h"

#include <gtest/gtest.h>

TEST(FormatGaugeText, RoundsToPrecisionAndAppendsUnits)
{
    EXPECT_EQ(FormatGaugeText(123.456, 2, "kWh"), "123.46 kWh");
    EXPECT_EQ(FormatGaugeText(999.9, 1, "W"), "999.9 W");
    EXPECT_EQ(FormatGaugeText(1234, 0, "Wh"), "1234 Wh");
    EXPECT_EQ(FormatGaugeText(1234.5, 0, "Wh"), "1235 Wh");
    // 0.125 is exact in binary, so this checks that a true half rounds up, as 1234.5 does to 1235.
    EXPECT_EQ(FormatGaugeText(0.125, 2, "A"), "0.13 A");
    EXPECT_EQ(FormatGaugeText(5, 3, "A"), "5.000 A");
}

TEST(FormatGaugeText, NoUnitsMeansNoTrailingSpace)
{
    EXPECT_EQ(FormatGaugeText(0.5, 2, ""), "0.50");
}

TEST(FormatGaugeDigits, PrecisionOutsideRangeTakesNearestBound)
{
    EXPECT_EQ(FormatGaugeDigits(3.14159, -1), "3");
    EXPECT_EQ(FormatGaugeDigits(1, MaxGaugePrecision + 5), "1." + QString(MaxGaugePrecision, '0'));
}

TEST(ColorFromBgr, RedIsInTheLowByte)
{
    EXPECT_EQ(ColorFromBgr(GaugeColorRed), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromBgr(GaugeColorAqua), QColor(0, 255, 255));
    // 0x123456 splits into blue 0x12, green 0x34 and red 0x56.
    EXPECT_EQ(ColorFromBgr(0x123456), QColor(0x56, 0x34, 0x12));
}
