/*
 * Checks Crc16 against fixed frames and against a plain bitwise CRC-16/MODBUS over pseudo-random
 * inputs of every length from 0 to 254. Crc16 is expected to give the standard value with its two
 * bytes swapped, so the byte sent first sits in the upper half.
 */
#include "modbus/Crc16.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// Straightforward bitwise CRC-16/MODBUS, as an independent reference for the table method.
uint16_t BitwiseModbusCrc(const std::vector<uint8_t>& bytes)
{
    // Starts at 0xFFFF, so an empty input returns that value unchanged, as the {} case below
    // expects.
    uint16_t crc = 0xFFFF;
    for (uint8_t b : bytes) {
        crc ^= b;
        // Each of the eight shifts drops the low bit, and when that bit was set, 0xA001 (the
        // reflected MODBUS polynomial) is folded in.
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

struct CrcCase {
    std::vector<uint8_t> bytes;
    uint16_t expected;   // first wire byte in the upper half
};
} // namespace

TEST(Crc16, ReferenceValues)
{
    const std::string digits = "123456789";
    const std::vector<CrcCase> cases = {
        {{digits.begin(), digits.end()}, 0x374B},
        {{0xF8, 0x04, 0x00, 0x00, 0x00, 0x0A}, 0x6464},
        {{0xF8, 0x03, 0x00, 0x00, 0x00, 0x07}, 0x1061},
        {{0xF8, 0x42}, 0xC241},
        {{}, 0xFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Crc16(static_cast<uint8_t>(c.bytes.size()), c.bytes.data()), c.expected);
}

TEST(Crc16, AgreesWithBitwiseMethodWithBytesSwapped)
{
    std::vector<uint8_t> bytes;
    // A fixed seed for the linear congruential step below, so every run builds the same bytes;
    // bits 16 to 23 of each state become the next byte.
    uint32_t seed = 12345;
    // Lengths stay within the uint8_t count Crc16 takes; the CRC is checked before each byte is
    // appended, so len equals bytes.size().
    for (int len = 0; len < 255; ++len) {
        const uint16_t ref = BitwiseModbusCrc(bytes);
        // Example: a bitwise result of 0x4B37 becomes 0x374B.
        const uint16_t swapped = static_cast<uint16_t>((ref << 8) | (ref >> 8));
        ASSERT_EQ(Crc16(static_cast<uint8_t>(bytes.size()), bytes.data()), swapped) << len;
        seed = seed * 1103515245u + 12345u;
        bytes.push_back(static_cast<uint8_t>(seed >> 16));
    }
}
