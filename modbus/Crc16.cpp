/*
 * Computes CRC-16/MODBUS a byte at a time from two 256-entry tables built at compile time, one for
 * each byte of the reflected register's table value.
 */
#include "modbus/Crc16.h"

#include <array>

namespace {
constexpr uint16_t ReflectedPolynomial = 0xA001;

struct CrcTables {
    std::array<uint8_t, 256> high{};  // low byte of the 16-bit table value
    std::array<uint8_t, 256> low{};   // high byte of the 16-bit table value
};

constexpr CrcTables MakeTables()
{
    CrcTables t{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t v = static_cast<uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            v = (v & 1u) ? static_cast<uint16_t>((v >> 1) ^ ReflectedPolynomial)
                         : static_cast<uint16_t>(v >> 1);
        t.high[i] = static_cast<uint8_t>(v & 0xFF);
        t.low[i] = static_cast<uint8_t>(v >> 8);
    }
    return t;
}

constexpr CrcTables Tables = MakeTables();
} // namespace

uint16_t Crc16(uint8_t length, const uint8_t* data)
{
    uint8_t hi = 0xFF;
    uint8_t lo = 0xFF;
    for (uint8_t n = 0; n < length; ++n) {
        // hi carries the register's low byte and lo its high byte, so the returned value has the
        // wire's first CRC byte on top.
        const uint8_t i = hi ^ data[n];
        hi = lo ^ Tables.high[i];
        lo = Tables.low[i];
    }
    return static_cast<uint16_t>(hi << 8 | lo);
}
