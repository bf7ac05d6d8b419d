#pragma once
// The data blocks that travel between the module and the program. Callers value-initialise
// them ({}), so that a block a reply fills only in part never holds indeterminate bytes.
#include <array>
#include <cstdint>

constexpr std::size_t MeasurementRecordBytes = 20;      // input registers 0..9
constexpr std::size_t ParameterBlockBytes = 14;         // holding registers 0..6
constexpr std::size_t InternalBlockBytes = 44;          // internal registers 0..21
constexpr std::size_t ParameterPayloadBytes = 8;        // holding registers 0..3
constexpr std::size_t InternalPayloadBytes = 18;        // internal registers 13..21

using MeasurementRecord = std::array<uint8_t, MeasurementRecordBytes>;
using ParameterBlock = std::array<uint8_t, ParameterBlockBytes>;
using InternalBlock = std::array<uint8_t, InternalBlockBytes>;
using ParameterPayload = std::array<uint8_t, ParameterPayloadBytes>;
using InternalPayload = std::array<uint8_t, InternalPayloadBytes>;

// Register values in replies come high byte first.
inline uint16_t RegisterAt(const uint8_t* block, std::size_t reg)
{
    return static_cast<uint16_t>((block[2 * reg] << 8) | block[2 * reg + 1]);
}
// A 32-bit quantity keeps its low 16 bits in the lower-numbered register.
inline uint32_t LowWordFirstAt(const uint8_t* block, std::size_t firstReg)
{
    return static_cast<uint32_t>(RegisterAt(block, firstReg + 1)) << 16 | RegisterAt(block, firstReg);
}
// Write payloads carry each register low byte first.
inline void PutRegisterLowByteFirst(uint8_t* payload, std::size_t index, uint16_t value)
{
    payload[2 * index] = static_cast<uint8_t>(value & 0xFF);
    payload[2 * index + 1] = static_cast<uint8_t>(value >> 8);
}
