/*
 * Maps the seven parameter registers to dialog values and back; only registers 0..3 are written,
 * with register 3 carried over unchanged from the read.
 */
#include "core/ParameterConversion.h"

namespace {
// Register positions within the block, as RegisterAt and PutRegisterLowByteFirst take them.
enum ParameterRegister : std::size_t {
    CurrentRatioReg = 0,
    AlarmPowerReg = 1,
    AddressReg = 2,
    HiddenReg = 3,
    StdVoltageReg = 4,
    StdCurrentReg = 5,
    StdPowerReg = 6,
};
constexpr uint16_t TenthsPerUnit = 10;

uint16_t Low16(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
} // namespace

ParameterValues ParametersFromBlock(const ParameterBlock& block)
{
    const uint8_t* b = block.data();
    ParameterValues v;
    v.currentRatio = RegisterAt(b, CurrentRatioReg);
    v.alarmPower = RegisterAt(b, AlarmPowerReg);
    v.address = RegisterAt(b, AddressReg);
    // Integer division drops the remainder: a register value of 2205 tenths shows as 220 V.
    v.stdVoltage = RegisterAt(b, StdVoltageReg) / TenthsPerUnit;
    v.stdCurrent = RegisterAt(b, StdCurrentReg);
    v.stdPower = RegisterAt(b, StdPowerReg) / TenthsPerUnit;
    return v;
}

uint16_t HiddenParameterRegister(const ParameterBlock& block)
{
    return RegisterAt(block.data(), HiddenReg);
}

ParameterPayload BuildParameterPayload(const ParameterValues& values, uint16_t hiddenRegister)
{
    ParameterPayload p{};
    // Low16 keeps only the low 16 bits, so a dialog value of 65537 is written as 1.
    PutRegisterLowByteFirst(p.data(), CurrentRatioReg, Low16(values.currentRatio));
    PutRegisterLowByteFirst(p.data(), AlarmPowerReg, Low16(values.alarmPower));
    PutRegisterLowByteFirst(p.data(), AddressReg, Low16(values.address));
    PutRegisterLowByteFirst(p.data(), HiddenReg, hiddenRegister);
    return p;
}
