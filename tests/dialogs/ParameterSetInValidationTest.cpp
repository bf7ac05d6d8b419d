/*
 * Tests ValidateParameterSetIn, which checks internal-parameter texts only for their length in
 * characters. Empty or arbitrary text passes, and the first field over its own limit is reported
 * with a message naming that limit. FullTexts fills every field exactly to its limit. Each test
 * lengthens one or two fields to show which limit applies and in which order the fields are
 * checked.
 */
#include <gtest/gtest.h>

#include "dialogs/ParameterSetInValidation.h"

namespace {

// Texts as the caller writes them: every field filled to its limit.
InternalTexts FullTexts()
{
    // Starts every field at eight characters; the four set below take their own lengths.
    InternalTexts texts;
    texts.fill("12345678");
    TextOf(texts, InternalField::EnergyCalibration) = "ABCD";
    TextOf(texts, InternalField::ModuleNumber) = "010203040506";
    TextOf(texts, InternalField::PulseRate) = "0012";
    TextOf(texts, InternalField::AngleCorrection) = "00FF";
    return texts;
}

TEST(ParameterSetInValidation, AcceptsTextsAtTheirLimits)
{
    EXPECT_TRUE(ValidateParameterSetIn(FullTexts()).ok);
}

TEST(ParameterSetInValidation, AcceptsEmptyTextsAndAnyCharacters)
{
    InternalTexts texts = FullTexts();
    TextOf(texts, InternalField::PulseRate) = "";
    TextOf(texts, InternalField::PowerCompensation) = "XYZ -+";
    // Eight characters, twenty-four bytes: the limit counts characters.
    TextOf(texts, InternalField::CurrentCompensation) = "电流补偿电流补偿";

    EXPECT_TRUE(ValidateParameterSetIn(texts).ok);
}

struct TooLong {
    const char* name;
    InternalField field;
    const char* text;
    const char* message;
};

// Lets gtest print a case as its name alone.
void PrintTo(const TooLong& c, std::ostream* out)
{
    *out << c.name;
}

class ParameterSetInTooLong : public testing::TestWithParam<TooLong> {};

TEST_P(ParameterSetInTooLong, RefusesTheFieldWithItsLimit)
{
    InternalTexts texts = FullTexts();
    // One character past this field's limit while all others stay at theirs, so only this field
    // can fail.
    TextOf(texts, GetParam().field) = GetParam().text;

    const ParameterSetInCheck check = ValidateParameterSetIn(texts);

    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.failingField, GetParam().field);
    EXPECT_EQ(check.message, GetParam().message);
}

// The last argument names each instance after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    ParameterSetInValidation, ParameterSetInTooLong,
    testing::Values(
        TooLong{"ModuleNumber", InternalField::ModuleNumber, "0102030405060", "请输入不多于 12 个的字符。"},
        TooLong{"PulseRate", InternalField::PulseRate, "00120", "请输入不多于 4 个的字符。"},
        TooLong{"ReadOnlyEnergyCalibration", InternalField::EnergyCalibration, "ABCDE", "请输入不多于 4 个的字符。"},
        TooLong{"ReadOnlyStartThreshold", InternalField::StartThreshold, "123456789", "请输入不多于 8 个的字符。"}),
    [](const testing::TestParamInfo<TooLong>& param) { return std::string(param.param.name); });

TEST(ParameterSetInValidation, ChecksPulseRateBeforeModuleNumber)
{
    InternalTexts texts = FullTexts();
    TextOf(texts, InternalField::ModuleNumber) = "0102030405060";
    TextOf(texts, InternalField::PulseRate) = "00120";

    // Both fields are one over their limits; the one reported shows that PulseRate is checked
    // first.
    EXPECT_EQ(ValidateParameterSetIn(texts).failingField, InternalField::PulseRate);
}

TEST(ParameterSetInValidation, ChecksEditableFieldsBeforeReadOnlyOnes)
{
    InternalTexts texts = FullTexts();
    // Both break the eight-character limit; the editable CurrentCompensation must be reported
    // ahead of the read-only VoltageCalibration.
    TextOf(texts, InternalField::VoltageCalibration) = "123456789";
    TextOf(texts, InternalField::CurrentCompensation) = "123456789";

    EXPECT_EQ(ValidateParameterSetIn(texts).failingField, InternalField::CurrentCompensation);
}

}  // namespace
