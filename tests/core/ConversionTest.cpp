/*
 * Converts between the module's raw register blocks and the values and texts a user edits, in both
 * directions, and checks that round trip. Parameter blocks come as seven 16-bit registers, high
 * byte first. ParametersFromBlock scales them into ParameterValues. BuildParameterPayload writes
 * them back low byte first, and HiddenParameterRegister carries register 3 over exactly as it was
 * read. For internal blocks, TextsFromBlock turns each field into hex text and
 * BuildInternalPayload parses edited text back into an 18-byte payload. Text that does not give
 * every register a value is refused, and the payload is left as it was.
 */
#include "core/InternalConversion.h"
#include "core/ParameterConversion.h"

#include <gtest/gtest.h>

using Bytes = std::vector<uint8_t>;

namespace {
// Lays the registers out the way a read reply holds them: register i goes to bytes 2i (high) and
// 2i+1 (low), so 2300 (0x08FC) becomes 0x08, 0xFC.
ParameterBlock ParamsFromRegisters(const std::array<uint16_t, 7>& regs)
{
    ParameterBlock b{};
    for (std::size_t i = 0; i < regs.size(); ++i) {
        b[2 * i] = static_cast<uint8_t>(regs[i] >> 8);
        b[2 * i + 1] = static_cast<uint8_t>(regs[i] & 0xFF);
    }
    return b;
}
} // namespace

TEST(ParameterConversion, RegistersToDialogValues)
{
    struct Case { uint16_t stdVoltage, stdCurrent, stdPower; uint32_t v, c, p; };
    // Registers 4 to 6 are divided by ten with the remainder dropped for voltage and power (2305
    // and 2309 both give 230, 1005 gives 100), while current passes through unchanged. Registers 0
    // to 2 become ratio, alarm power and address.
    for (const Case& k : {Case{2305, 5000, 1005, 230, 5000, 100}, Case{2309, 1000, 50000, 230, 1000, 5000}}) {
        const ParameterValues v =
            ParametersFromBlock(ParamsFromRegisters({1, 2300, 7, 3, k.stdVoltage, k.stdCurrent, k.stdPower}));
        EXPECT_EQ(v.stdVoltage, k.v);
        EXPECT_EQ(v.stdCurrent, k.c);
        EXPECT_EQ(v.stdPower, k.p);
        EXPECT_EQ(v.currentRatio, 1u);
        EXPECT_EQ(v.alarmPower, 2300u);
        EXPECT_EQ(v.address, 7u);
    }
}

// The payload covers registers 0 to 3 only, each low byte first: ratio 1 gives 01 00, alarm 2300
// (0x08FC) gives FC 08, address 1 gives 01 00, then register 3 as read.
TEST(ParameterConversion, PayloadIsLowByteFirstWithRegisterThreeAsRead)
{
    ParameterValues v;
    v.currentRatio = 1;
    v.alarmPower = 2300;
    v.address = 1;
    // Registers 0 to 2 are set to 9 so the expected bytes show that only register 3 comes from the
    // read block and the rest come from v.
    const ParameterBlock read = ParamsFromRegisters({9, 9, 9, 0x0003, 0, 0, 0});
    const ParameterPayload p = BuildParameterPayload(v, HiddenParameterRegister(read));
    EXPECT_EQ(Bytes(p.begin(), p.end()), (Bytes{0x01, 0x00, 0xFC, 0x08, 0x01, 0x00, 0x03, 0x00}));

    // A value with two distinct bytes shows that register 3 is byte-swapped into low-first order,
    // not copied byte for byte.
    const ParameterBlock other = ParamsFromRegisters({0, 0, 0, 0x0102, 0, 0, 0});
    const ParameterPayload q = BuildParameterPayload(v, HiddenParameterRegister(other));
    EXPECT_EQ(q[6], 0x02);
    EXPECT_EQ(q[7], 0x01);
}

namespace {
// Each byte holds its offset plus one, so any field's text shows which offsets it was taken from;
// offset 22 holds 0x17.
InternalBlock CountingBlock()
{
    InternalBlock b{};
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i + 1);
    return b;
}
} // namespace

TEST(InternalConversion, BlockToTexts)
{
    InternalBlock b = CountingBlock();
    b[0] = 0x12; b[1] = 0x34; b[2] = 0x56; b[3] = 0x78;       // registers 0, 1
    b[12] = 0xAB; b[13] = 0xCD;                               // register 6
    b[26] = 1; b[27] = 2; b[28] = 3; b[29] = 4; b[30] = 5; b[31] = 6;  // module number
    b[32] = 0x01; b[33] = 0x12;                               // pulse rate: high byte dropped
    b[34] = 0x00; b[35] = 0x7F;
    b[36] = 0xFF; b[37] = 0xFE; b[38] = 0x00; b[39] = 0x01;   // registers 18, 19
    const InternalTexts t = TextsFromBlock(b);
    // A two-register field shows its second register first: register 0 (12 34) and register 1 (56
    // 78) read "56781234".
    EXPECT_EQ(TextOf(t, InternalField::VoltageCalibration), "56781234");
    EXPECT_EQ(TextOf(t, InternalField::EnergyCalibration), "ABCD");
    EXPECT_EQ(TextOf(t, InternalField::ModuleNumber), "010203040506");
    EXPECT_EQ(TextOf(t, InternalField::PulseRate), "0012");
    EXPECT_EQ(TextOf(t, InternalField::AngleCorrection), "007F");
    EXPECT_EQ(TextOf(t, InternalField::PowerCompensation), "0001FFFE");
    // Untouched bytes 22 to 25 hold 17 18 19 1A; shown second register first, they give
    // "191A1718".
    EXPECT_EQ(TextOf(t, InternalField::StartThreshold), "191A1718");
    // Fields 3, 8 and 9 are four digits, field 7 is twelve, and every other field is eight.
    for (std::size_t i = 0; i < InternalFieldCount; ++i)
        EXPECT_EQ(t[i].size(), i == 3 || i == 8 || i == 9 ? 4u : i == 7 ? 12u : 8u) << i;
}

// The payload holds the module number at bytes 0 to 5, pulse rate at 6, angle correction at 8,
// power compensation at 10 and current compensation at 14. Each register is low byte first, and
// within a two-register field the second register comes first.
TEST(InternalConversion, TextsToPayloadLowByteFirst)
{
    InternalBlock b = CountingBlock();
    b[26] = 1; b[27] = 2; b[28] = 3; b[29] = 4; b[30] = 5; b[31] = 6;
    b[32] = 0x01; b[33] = 0x12;
    InternalTexts t = TextsFromBlock(b);
    TextOf(t, InternalField::PowerCompensation) = "0001FFFE";
    TextOf(t, InternalField::CurrentCompensation) = "abcd1234";
    // Voltage calibration is not part of the payload, so even text that is not hex does not stop
    // the build.
    TextOf(t, InternalField::VoltageCalibration) = "not read back";
    InternalPayload p{};
    std::string refusal;
    ASSERT_TRUE(BuildInternalPayload(t, p, refusal)) << refusal;
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 6), (Bytes{0x02, 0x01, 0x04, 0x03, 0x06, 0x05}));
    EXPECT_EQ(Bytes(p.begin() + 6, p.begin() + 8), (Bytes{0x12, 0x00}));
    EXPECT_EQ(Bytes(p.begin() + 10, p.begin() + 14), (Bytes{0xFE, 0xFF, 0x01, 0x00}));
    EXPECT_EQ(Bytes(p.begin() + 14, p.end()), (Bytes{0x34, 0x12, 0xCD, 0xAB}));
}

// A one-register field takes its text as a number padded on the left: "abc" is 0x0ABC and goes out
// as BC 0A, and lower case is accepted.
TEST(InternalConversion, OneRegisterFieldTakesOneToFourDigitsAsItsValue)
{
    struct Case { InternalField field; const char* text; std::size_t at; Bytes bytes; };
    const std::vector<Case> cases = {
        {InternalField::PulseRate, "12", 6, {0x12, 0x00}},
        {InternalField::PulseRate, "F", 6, {0x0F, 0x00}},
        {InternalField::PulseRate, "abc", 6, {0xBC, 0x0A}},
        {InternalField::PulseRate, "0112", 6, {0x12, 0x01}},
        {InternalField::AngleCorrection, "7", 8, {0x07, 0x00}},
        {InternalField::AngleCorrection, "FFFF", 8, {0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        InternalTexts t = TextsFromBlock(CountingBlock());
        TextOf(t, c.field) = c.text;
        InternalPayload p{};
        std::string refusal;
        ASSERT_TRUE(BuildInternalPayload(t, p, refusal)) << refusal;
        EXPECT_EQ(Bytes(p.begin() + static_cast<long>(c.at), p.begin() + static_cast<long>(c.at) + 2), c.bytes);
    }
}

// Module number needs exactly 12 hex digits, one-register fields need 1 to 4, and two-register
// fields need exactly 8. Spaces, signs and non-hex letters are refused, and each field has its own
// refusal text.
TEST(InternalConversion, TextThatDoesNotGiveEveryRegisterAValueIsRefused)
{
    struct Case { InternalField field; const char* text; const char* message; };
    const std::vector<Case> cases = {
        {InternalField::ModuleNumber, "0102030405", "模块编号须为 12 位十六进制数字，参数未写入!"},
        {InternalField::ModuleNumber, "", "模块编号须为 12 位十六进制数字，参数未写入!"},
        {InternalField::ModuleNumber, "01020304050G", "模块编号须为 12 位十六进制数字，参数未写入!"},
        {InternalField::PulseRate, "", "脉冲速率须为 1 到 4 位十六进制数字，参数未写入!"},
        {InternalField::PulseRate, "00120", "脉冲速率须为 1 到 4 位十六进制数字，参数未写入!"},
        {InternalField::AngleCorrection, "00G1", "角差校正须为 1 到 4 位十六进制数字，参数未写入!"},
        {InternalField::AngleCorrection, " 12", "角差校正须为 1 到 4 位十六进制数字，参数未写入!"},
        {InternalField::PowerCompensation, "0001FFF", "功率补偿须为 8 位十六进制数字，参数未写入!"},
        {InternalField::PowerCompensation, "0001 FFE", "功率补偿须为 8 位十六进制数字，参数未写入!"},
        {InternalField::CurrentCompensation, "+0001FFF", "电流补偿须为 8 位十六进制数字，参数未写入!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        InternalTexts t = TextsFromBlock(CountingBlock());
        TextOf(t, c.field) = c.text;
        InternalPayload p;
        // The payload is filled in advance so the check after the call shows that a refused build
        // writes none of its bytes.
        p.fill(0xEE);
        std::string refusal;
        EXPECT_FALSE(BuildInternalPayload(t, p, refusal));
        EXPECT_EQ(refusal, c.message);
        EXPECT_EQ(Bytes(p.begin(), p.end()), Bytes(18, 0xEE)) << "nothing built";
    }
}
