/*
 * Tests ValueDisplay directly. Before any setting it shows zero at precision 1 in aqua, and it
 * rebuilds its text after every setter. It emits shownTextChanged only when the text really
 * changes, and it gives accessibility its caption and shown text. It paints right-aligned digits
 * on grey, and its size hint fits a wide reading. The colour checks look for exact pixel colours
 * in a grabbed image.
 */
#include "display/IGauge.h"
#include "display/ValueDisplay.h"

#include <QAccessible>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
// Background colour that the painting tests expect at the corners.
constexpr QColor Grey(105, 105, 105);

// The columns that hold a pixel of exactly this colour.
std::vector<int> ColumnsWith(const QImage& image, const QColor& color)
{
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) == color) {
                columns.push_back(x);
                // One pixel of the colour is enough to count the column.
                break;
            }
        }
    }
    return columns;
}
} // namespace

TEST(ValueDisplay, ShowsZeroWithStartPrecisionBeforeAnyValue)
{
    ValueDisplay display;
    EXPECT_EQ(display.shownText(), "0.0");
    display.setUnitsText("V");
    EXPECT_EQ(display.shownText(), "0.0 V");
    // Aqua is the digit colour until another is set.
    EXPECT_EQ(display.digitColor(), QColor(0, 255, 255));
}

TEST(ValueDisplay, ShownTextFollowsEverySetting)
{
    ValueDisplay display;
    display.setPrecision(2);
    display.setUnitsText("kWh");
    display.setValue(123.456);
    EXPECT_EQ(display.shownText(), "123.46 kWh");
    display.setPrecision(0);
    display.setUnitsText("Wh");
    display.setValue(1234);
    EXPECT_EQ(display.shownText(), "1234 Wh");
}

TEST(ValueDisplay, AccessibleNameIsCaptionAndDescriptionIsShownText)
{
    ValueDisplay display;
    display.setCaption("Voltage");
    display.setUnitsText("V");
    display.setValue(230.1);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&display);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Voltage");
    EXPECT_EQ(accessible->text(QAccessible::Description), "230.1 V");
}

TEST(ValueDisplay, ReportsEachChangeOfTextOnce)
{
    ValueDisplay display;
    QSignalSpy spy(&display, &ValueDisplay::shownTextChanged);
    display.setValue(50);
    // The same value again leaves the text as it was, and a colour change does not alter the text,
    // so only the first call emits.
    display.setValue(50);
    display.setDigitColor(GaugeColorRed);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "50.0");
}

TEST(ValueDisplay, DrawsDigitsInTheirColourRightAlignedOnGrey)
{
    ValueDisplay display;
    // Wide enough that "1.0" cannot fill it, so the alignment shows.
    display.resize(240, 60);
    display.setValue(1);
    display.setDigitColor(GaugeColorRed);
    const QImage image = display.grab().toImage();

    EXPECT_EQ(image.pixelColor(0, 0), Grey);
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), Grey);
    const std::vector<int> red = ColumnsWith(image, QColor(255, 0, 0));
    ASSERT_FALSE(red.empty());
    // A leftmost red column past the middle puts the whole text in the right half.
    EXPECT_GT(red.front(), image.width() / 2) << "\"1.0\" belongs at the right edge";
    // No aqua left means the text was drawn only in the new colour.
    EXPECT_TRUE(ColumnsWith(image, QColor(0, 255, 255)).empty());
}

TEST(ValueDisplay, SizeHintHoldsAFullReadingWithUnits)
{
    ValueDisplay display;
    display.setPrecision(2);
    display.setUnitsText("kWh");
    // Five digits, two decimals and units make a long reading that must still fit the size hint.
    display.setValue(88888.88);
    display.setDigitColor(GaugeColorRed);
    display.resize(display.sizeHint());
    const QImage image = display.grab().toImage();
    const std::vector<int> red = ColumnsWith(image, QColor(255, 0, 0));
    ASSERT_FALSE(red.empty());
    // Red at column 0 would mean the text reaches or is cut at the left edge.
    EXPECT_GT(red.front(), 0) << "the digits must not reach the left edge";
}
