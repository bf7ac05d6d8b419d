#pragma once
#include <cstdint>

// CRC-16/MODBUS by the two-table method, returned with its bytes swapped: the upper byte
// of the result is the CRC byte that goes on the wire first. No bytes give 0xFFFF.
uint16_t Crc16(uint8_t length, const uint8_t* data);
