#include "tools/sim/SimulatedModule.h"

#include <algorithm>

using namespace modbus;

namespace {
// Request layout: address, function, [key,] start, count, [byte count, data,] CRC.
constexpr std::size_t AddressIndex = 0;
constexpr std::size_t FunctionIndex = 1;
constexpr std::size_t KeyIndex = 2;
constexpr std::size_t PlainStartIndex = 2;   // standard functions: start right after the function
constexpr std::size_t KeyedStartIndex = 4;   // vendor functions: start after the access key
constexpr std::size_t CountOffset = 2;       // from the start field
constexpr std::size_t ByteCountOffset = 4;
constexpr std::size_t DataOffset = 5;
constexpr std::size_t StartAndCountBytes = 4;
constexpr std::size_t HeaderEchoBytes = 2;   // address and function
constexpr std::size_t KeyedEchoBytes = 4;    // address, function and key
constexpr uint16_t MaxReadCount = 125;       // the Modbus limit for one read

constexpr SimulatedModule::HoldingRegisters DefaultHolding{
    1,      // current ratio
    2300,   // alarm power, W
    1,      // own address
    0x0003, // mode
    2200,   // STD voltage 220.0 V
    5000,   // STD current 5000 mA
    11000,  // STD power 1100.0 W
};

constexpr SimulatedModule::InternalRegisters DefaultInternal{
    0x2E84, 0x0001,         // voltage calibration result
    0x5D10, 0x0000,         // current calibration result
    0x8A2C, 0x0002,         // power calibration result
    0x1F40,                 // energy calibration result
    0x0C80, 0x0000,         // energy calculation constant (3200 pulses per kWh)
    0x4E20, 0x0000,         // energy pulse threshold
    0x0064, 0x0000,         // energy start threshold
    0x2024, 0x0517, 0x0001, // module number
    0x0010,                 // pulse rate
    0x0003,                 // angle correction
    0x0100, 0x0000,         // power compensation
    0x0080, 0x0000,         // current compensation
};

bool HasAccessKey(const Frame& request)
{
    return request[KeyIndex] == AccessKeyHigh && request[KeyIndex + 1] == AccessKeyLow;
}

uint16_t LowWord(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
uint16_t HighWord(uint32_t v) { return static_cast<uint16_t>(v >> 16); }

// The values of a write request, each low byte first, when its count and byte count agree.
std::optional<std::vector<uint16_t>> WriteValues(const Frame& request, std::size_t startIndex)
{
    const uint16_t count = BigEndianAt(request, startIndex + CountOffset);
    const std::size_t byteCount = request[startIndex + ByteCountOffset];
    if (count == 0 || byteCount != 2u * count)
        return std::nullopt;
    std::vector<uint16_t> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = LittleEndianAt(request, startIndex + DataOffset + 2 * i);
    return values;
}

// Address, function, then the request's start and count fields: a write's acknowledgement.
Frame WriteReply(const Frame& request, std::size_t startIndex)
{
    Frame reply{request[AddressIndex], request[FunctionIndex]};
    for (std::size_t i = startIndex; i < startIndex + StartAndCountBytes; ++i)
        reply.push_back(request[i]);
    AppendCrc(reply);
    return reply;
}

Frame Echo(const Frame& request, std::size_t bytes)
{
    Frame reply(request.begin(), request.begin() + static_cast<long>(bytes));
    AppendCrc(reply);
    return reply;
}
} // namespace

SimulatedModule::SimulatedModule(Clock::time_point start, uint8_t address)
    : meter_(start, ProfileForAddress(address)), holding_(DefaultHolding), internal_(DefaultInternal)
{
    holding_[AddressReg] = address;
}

bool SimulatedModule::IsAddressedToMe(const Frame& request) const
{
    const uint8_t address = request[AddressIndex];
    return address == RequestAddress || address == holding_[AddressReg];
}

Frame SimulatedModule::Refuse(const Frame& request, uint8_t code)
{
    Frame reply{request[AddressIndex], static_cast<uint8_t>(request[FunctionIndex] | ExceptionFlag), code};
    AppendCrc(reply);
    return reply;
}

Frame SimulatedModule::Answer(const Frame& request, Clock::time_point now, const AddressTaken& taken)
{
    const uint8_t function = request[FunctionIndex];
    const bool vendor = function == FnCalibrate || function == FnReadInternal || function == FnWriteInternal;
    // A wrong key is refused like any other value the module does not accept.
    if (vendor && !HasAccessKey(request))
        return Refuse(request, IllegalDataValue);

    switch (function) {
    case FnReadInput: {
        const auto input = InputRegisters(now);
        return ReadRegisters(request, PlainStartIndex, input.data(), input.size());
    }
    case FnReadHolding: return ReadRegisters(request, PlainStartIndex, holding_.data(), holding_.size());
    case FnWriteMultiple: return WriteHolding(request, taken);
    // Calibration itself is the module's own business; the host only needs the answer.
    case FnCalibrate: return Echo(request, KeyedEchoBytes);
    case FnResetEnergy:
        meter_.SetEnergyWh(0, now);
        return Echo(request, HeaderEchoBytes);
    case FnReadInternal: return ReadRegisters(request, KeyedStartIndex, internal_.data(), internal_.size());
    case FnWriteInternal: return WriteInternal(request);
    default: return Refuse(request, IllegalFunction);
    }
}

Frame SimulatedModule::ReadRegisters(const Frame& request, std::size_t startIndex, const uint16_t* bank,
                                     std::size_t bankSize) const
{
    const uint16_t start = BigEndianAt(request, startIndex);
    const uint16_t count = BigEndianAt(request, startIndex + CountOffset);
    if (count == 0 || count > MaxReadCount)
        return Refuse(request, IllegalDataValue);
    if (std::size_t{start} + count > bankSize)
        return Refuse(request, IllegalDataAddress);
    Frame reply{request[AddressIndex], request[FunctionIndex], static_cast<uint8_t>(2 * count)};
    for (std::size_t reg = start; reg < std::size_t{start} + count; ++reg)
        AppendBigEndian(reply, bank[reg]);
    AppendCrc(reply);
    return reply;
}

Frame SimulatedModule::WriteHolding(const Frame& request, const AddressTaken& taken)
{
    const uint16_t start = BigEndianAt(request, PlainStartIndex);
    const auto values = WriteValues(request, PlainStartIndex);
    if (!values)
        return Refuse(request, IllegalDataValue);
    if (std::size_t{start} + values->size() > ParameterWriteCount)
        return Refuse(request, IllegalDataAddress);
    const std::size_t end = start + values->size();
    if (start <= AddressReg && AddressReg < end) {
        const uint16_t address = (*values)[AddressReg - start];
        if (address < MinModuleAddress || address > MaxModuleAddress)
            return Refuse(request, IllegalDataValue);
        if (address != Address() && taken && taken(static_cast<uint8_t>(address)))
            return Refuse(request, IllegalDataValue);
    }
    std::copy(values->begin(), values->end(), holding_.begin() + start);
    return WriteReply(request, PlainStartIndex);
}

Frame SimulatedModule::WriteInternal(const Frame& request)
{
    const uint16_t start = BigEndianAt(request, KeyedStartIndex);
    const auto values = WriteValues(request, KeyedStartIndex);
    if (!values)
        return Refuse(request, IllegalDataValue);
    // Only the module number, rates and compensations are writable; the rest is measured.
    if (start < InternalWriteStart || std::size_t{start} + values->size() > InternalRegisterCount)
        return Refuse(request, IllegalDataAddress);
    std::copy(values->begin(), values->end(), internal_.begin() + start);
    return WriteReply(request, KeyedStartIndex);
}

MeasurementValues SimulatedModule::Readings(Clock::time_point now)
{
    if (scripted_) {
        MeasurementValues v = *scripted_;
        if (alarmMode_ != AlarmMode::ByPower)
            v.alarmStatus = AlarmStatus(v.power);
        return v;
    }
    MeasurementValues v = meter_.Read(now);
    v.alarmStatus = AlarmStatus(v.power);
    return v;
}

uint16_t SimulatedModule::AlarmStatus(uint32_t powerTenthsW) const
{
    constexpr uint16_t AlarmOff = 0;
    constexpr uint32_t TenthsPerWatt = 10;
    switch (alarmMode_) {
    case AlarmMode::ForcedOn: return AlarmOnStatus;
    case AlarmMode::ForcedOff: return AlarmOff;
    case AlarmMode::ByPower: break;
    }
    return powerTenthsW > uint32_t{holding_[AlarmPowerReg]} * TenthsPerWatt ? AlarmOnStatus : AlarmOff;
}

std::array<uint16_t, MeasurementRegisterCount> SimulatedModule::InputRegisters(Clock::time_point now)
{
    const MeasurementValues v = Readings(now);
    // 32-bit quantities keep their low word in the lower-numbered register.
    return {v.voltage,         LowWord(v.current), HighWord(v.current), LowWord(v.power),
            HighWord(v.power), LowWord(v.energy),  HighWord(v.energy),  v.frequency,
            v.powerFactor,     v.alarmStatus};
}
