#pragma once
// Wire constants of the module's Modbus RTU dialect.
#include <chrono>
#include <cstdint>

namespace modbus {
// A request to 0xF8 reaches the one module on the line, whatever its own address; on a bus of
// several, each is asked at its own address (its address parameter, 1..247).
constexpr uint8_t RequestAddress = 0xF8;
constexpr uint8_t MinModuleAddress = 1;
constexpr uint8_t MaxModuleAddress = 247;

constexpr uint8_t FnReadHolding = 0x03;
constexpr uint8_t FnReadInput = 0x04;
constexpr uint8_t FnWriteMultiple = 0x10;
constexpr uint8_t FnCalibrate = 0x41;
constexpr uint8_t FnResetEnergy = 0x42;
constexpr uint8_t FnReadInternal = 0x43;
constexpr uint8_t FnWriteInternal = 0x46;
constexpr uint8_t ExceptionFlag = 0x80;    // the request's function code with this bit: an exception reply

constexpr uint8_t AccessKeyHigh = 0x4B;    // vendor functions 0x41, 0x43, 0x46 carry this key
constexpr uint8_t AccessKeyLow = 0x19;

constexpr uint16_t MeasurementRegisterCount = 10;
constexpr uint16_t ParameterRegisterCount = 7;
constexpr uint16_t InternalRegisterCount = 22;
constexpr uint16_t ParameterWriteCount = 4;        // holding registers 0..3
constexpr uint16_t InternalWriteStart = 13;
constexpr uint16_t InternalWriteCount = 9;         // internal registers 13..21

constexpr uint8_t FrameOverhead = 5;       // address, function, byte count, 2 CRC bytes
constexpr uint8_t WriteReplyLength = 8;    // address, function, start, count, CRC
constexpr uint8_t ExceptionTailLength = 3; // exception code and CRC after the header


constexpr uint8_t ReadReplyLength(uint16_t registerCount)
{
    return static_cast<uint8_t>(2 * registerCount + FrameOverhead);
}
} // namespace modbus
