/*
 * Appends and checks the CRC on frames and reads or appends 16-bit values in either byte order.
 */
#include "tools/sim/RtuFrame.h"

#include "modbus/Crc16.h"

void AppendCrc(Frame& frame)
{
    const uint16_t crc = Crc16(static_cast<uint8_t>(frame.size()), frame.data());
    AppendBigEndian(frame, crc);
}

bool HasValidCrc(const Frame& frame)
{
    // Bounding the size first keeps crcAt from underflowing and within the uint8_t length Crc16
    // takes.
    if (frame.size() < MinFrameBytes || frame.size() > MaxFrameBytes)
        return false;
    const std::size_t crcAt = frame.size() - CrcBytes;
    return Crc16(static_cast<uint8_t>(crcAt), frame.data()) == BigEndianAt(frame, crcAt);
}

uint16_t BigEndianAt(const Frame& frame, std::size_t index)
{
    // Needs index + 1 < frame.size(); nothing here checks it.
    return static_cast<uint16_t>(frame[index] << 8 | frame[index + 1]);
}

void AppendBigEndian(Frame& frame, uint16_t value)
{
    frame.push_back(static_cast<uint8_t>(value >> 8));
    frame.push_back(static_cast<uint8_t>(value & 0xFF));
}

uint16_t LittleEndianAt(const Frame& frame, std::size_t index)
{
    return static_cast<uint16_t>(frame[index + 1] << 8 | frame[index]);
}
