#pragma once
// Byte-level helpers for the frames the simulated module takes and gives.
#include <cstddef>
#include <cstdint>
#include <vector>

using Frame = std::vector<uint8_t>;

constexpr std::size_t CrcBytes = 2;
constexpr std::size_t MinFrameBytes = 4;    // address, function, CRC
constexpr std::size_t MaxFrameBytes = 256;  // the RTU limit; longer claims are noise

// Appends the CRC in wire order (the byte Crc16 returns in its upper half goes first).
void AppendCrc(Frame& frame);
// A whole frame, CRC included, whose CRC matches its bytes.
bool HasValidCrc(const Frame& frame);
// Register values on the wire in replies and request headers: high byte first.
uint16_t BigEndianAt(const Frame& frame, std::size_t index);
void AppendBigEndian(Frame& frame, uint16_t value);
// Register values in the module's write payloads: low byte first.
uint16_t LittleEndianAt(const Frame& frame, std::size_t index);
