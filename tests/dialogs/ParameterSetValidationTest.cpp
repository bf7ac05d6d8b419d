/*
 * Tests ValidateParameterSet, which reads six numeric texts in a fixed order. It returns all the
 * values, or stops at the first field that is not a number or is out of range and reports that
 * field with a message. Leading blanks and tabs and a plus sign are allowed, and text after the
 * digits is ignored. A blank after the sign or no digits at all is not a number. Negative values
 * and values past 32 bits fail the range instead of wrapping. The range messages give address
 * 1–247, alarm power 1–50000, current ratio 1–100, STD voltage 80–260, STD power 100–5000 and STD
 * current 1000–10000.
 */
#include <gtest/gtest.h>

#include "dialogs/ParameterSetValidation.h"

namespace {

// Message for text that holds no digits where a number is expected.
const char* const NotANumber = "请输入一个正整数。";

// Valid texts for all six fields: STD voltage, STD current, STD power, alarm power, current ratio, address.
ParameterTexts ValidTexts()
{
    // Each value lies inside its field's range, so a test that changes one field can only fail on
    // that field.
    return {"230", "5000", "1000", "2300", "1", "1"};
}

struct OneField {
    const char* name;
    ParameterField field;
    const char* text;
    bool ok;
    const char* message;  // when refused
    uint32_t value;       // when accepted
};

void PrintTo(const OneField& c, std::ostream* out)
{
    *out << c.name;
}

class ParameterSetOneField : public testing::TestWithParam<OneField> {};

TEST_P(ParameterSetOneField, ReadsOrRefusesTheField)
{
    const OneField& c = GetParam();
    ParameterTexts texts = ValidTexts();
    // The field enum's underlying value serves as the index into the six texts.
    texts[static_cast<std::size_t>(c.field)] = c.text;

    const ParameterSetCheck check = ValidateParameterSet(texts);

    // ASSERT because the two branches check different outputs.
    ASSERT_EQ(check.ok, c.ok);
    if (c.ok) {
        EXPECT_EQ(ValueOf(check.values, c.field), c.value);
        EXPECT_TRUE(check.message.empty());
    } else {
        EXPECT_EQ(check.failingField, c.field);
        EXPECT_EQ(check.message, c.message);
    }
}

// Both bounds are inclusive: 247 is accepted, while 248 and 0 are refused.
const char* const AddressRange = "请输入一个在 1 和 247 之间的整数。";
const char* const AlarmRange = "请输入一个在 1 和 50000 之间的整数。";

// Signs parse before the range check: "-3" and even "-0" give AddressRange, while "-" alone or "+
// 3" give NotANumber; "35abc" and "12 V" read as 35 and 12.
INSTANTIATE_TEST_SUITE_P(
    ParameterSetValidation, ParameterSetOneField,
    testing::Values(
        OneField{"AddressHighest", ParameterField::Address, "247", true, "", 247},
        OneField{"AddressPastHighest", ParameterField::Address, "248", false, AddressRange, 0},
        OneField{"AddressZero", ParameterField::Address, "0", false, AddressRange, 0},
        OneField{"AlarmHighest", ParameterField::AlarmPower, "50000", true, "", 50000},
        OneField{"AlarmPastHighest", ParameterField::AlarmPower, "50001", false, AlarmRange, 0},
        OneField{"Empty", ParameterField::Address, "", false, NotANumber, 0},
        OneField{"BlanksOnly", ParameterField::Address, " \t ", false, NotANumber, 0},
        OneField{"BlanksAndTabsBefore", ParameterField::Address, " \t 35", true, "", 35},
        OneField{"LettersAfter", ParameterField::Address, "35abc", true, "", 35},
        OneField{"BlankAndUnitAfter", ParameterField::Address, "12 V", true, "", 12},
        OneField{"LettersOnly", ParameterField::Address, "abc", false, NotANumber, 0},
        OneField{"PlusSign", ParameterField::Address, "+35", true, "", 35},
        OneField{"MinusSign", ParameterField::Address, "-3", false, AddressRange, 0},
        OneField{"MinusZero", ParameterField::Address, "-0", false, AddressRange, 0},
        OneField{"SignWithoutDigits", ParameterField::Address, "-", false, NotANumber, 0},
        OneField{"BlankAfterSign", ParameterField::Address, "+ 3", false, NotANumber, 0},
        // 2^32 + 1 would read as 1 if it wrapped.
        OneField{"Past32BitsWouldWrapIntoRange", ParameterField::AlarmPower, "4294967297", false,
                 AlarmRange, 0},
        OneField{"LongRunOfDigits", ParameterField::AlarmPower, "99999999999999999999999", false,
                 AlarmRange, 0},
        OneField{"HiddenCurrentRatioZero", ParameterField::CurrentRatio, "0", false,
                 "请输入一个在 1 和 100 之间的整数。", 0},
        OneField{"ReadOnlyStdVoltageLow", ParameterField::StdVoltage, "79", false,
                 "请输入一个在 80 和 260 之间的整数。", 0},
        OneField{"ReadOnlyStdPowerHigh", ParameterField::StdPower, "5001", false,
                 "请输入一个在 100 和 5000 之间的整数。", 0}),
    [](const testing::TestParamInfo<OneField>& param) { return std::string(param.param.name); });

TEST(ParameterSetValidation, AcceptsAllSixAndHandsThemBack)
{
    // Every value sits on a bound: 80 and 100 are the lowest STD voltage and power, the other four
    // are their fields' highest.
    const ParameterSetCheck check = ValidateParameterSet({"80", "10000", "100", "50000", "100", "247"});

    ASSERT_TRUE(check.ok);
    EXPECT_EQ(check.values.stdVoltage, 80u);
    EXPECT_EQ(check.values.stdCurrent, 10000u);
    EXPECT_EQ(check.values.stdPower, 100u);
    EXPECT_EQ(check.values.alarmPower, 50000u);
    EXPECT_EQ(check.values.currentRatio, 100u);
    EXPECT_EQ(check.values.address, 247u);
}

TEST(ParameterSetValidation, StopsAtTheFirstFailureInOrder)
{
    ParameterTexts texts = ValidTexts();
    // 500 is below STD current's lower bound of 1000; Address 248 also fails but comes later, so
    // only STD current is reported.
    texts[static_cast<std::size_t>(ParameterField::StdCurrent)] = "500";
    texts[static_cast<std::size_t>(ParameterField::Address)] = "248";

    const ParameterSetCheck check = ValidateParameterSet(texts);

    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.failingField, ParameterField::StdCurrent);
    EXPECT_EQ(check.message, "请输入一个在 1000 和 10000 之间的整数。");
}

TEST(ParameterSetValidation, HiddenCurrentRatioIsCheckedBeforeTheAddress)
{
    ParameterTexts texts = ValidTexts();
    texts[static_cast<std::size_t>(ParameterField::CurrentRatio)] = "0";
    // An empty address would be NotANumber, yet the current ratio, earlier in the order, is
    // reported.
    texts[static_cast<std::size_t>(ParameterField::Address)] = "";

    EXPECT_EQ(ValidateParameterSet(texts).failingField, ParameterField::CurrentRatio);
}

}  // namespace
