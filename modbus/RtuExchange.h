#pragma once
// The steps of every module operation, written once for any port that reads, writes and
// purges as CSerial does: CModBusRtu runs them on its serial port, the fuzz target on bytes it
// makes up. Statuses as CModBusRtu documents them.
#include "modbus/Crc16.h"
#include "modbus/ModbusProtocol.h"
#include "modbus/ModuleBlocks.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>

namespace modbus {
constexpr int StatusOk = 0;
constexpr int StatusPortFailure = -1;
constexpr int StatusShortReply = -2;
constexpr int StatusCrcMismatch = -3;
constexpr std::chrono::milliseconds CalibratePause{3000};  // the module calibrates before it answers
constexpr std::size_t FrameBufferBytes = 49;               // longest reply: 22 internal registers

inline void SleepFor(std::chrono::milliseconds pause)
{
    std::this_thread::sleep_for(pause);
}

template <class Port>
class RtuExchange {
public:
    using Pause = void (*)(std::chrono::milliseconds);

    explicit RtuExchange(Port& port, Pause pause = &SleepFor) : port_(port), pause_(pause) {}

    int ReadMeasurement(MeasurementRecord& record)
    {
        return ReadRegisters(FnReadInput, false, MeasurementRegisterCount, record.data(), record.size());
    }
    int ReadParameters(ParameterBlock& block)
    {
        return ReadRegisters(FnReadHolding, false, ParameterRegisterCount, block.data(), block.size());
    }
    int ReadInternalParameters(InternalBlock& block)
    {
        return ReadRegisters(FnReadInternal, true, InternalRegisterCount, block.data(), block.size());
    }
    int WriteParameters(const ParameterPayload& payload)
    {
        return WriteRegisters(FnWriteMultiple, false, 0, ParameterWriteCount, payload.data(),
                              payload.size());
    }
    int WriteInternalParameters(const InternalPayload& payload)
    {
        return WriteRegisters(FnWriteInternal, true, InternalWriteStart, InternalWriteCount,
                              payload.data(), payload.size());
    }
    int Calibrate() { return Command(FnCalibrate, true, CalibratePause); }
    int ResetEnergy() { return Command(FnResetEnergy, false, std::chrono::milliseconds(0)); }

    // The reply check, in this order: header; exception code; body by expected length; CRC.
    int ReceiveReply(uint8_t* buffer, uint8_t expectedLength, uint8_t& count)
    {
        unsigned got = 0;
        // Address and function code. Bytes that do not arrive keep what the buffer held.
        if (!port_.Read(HeaderBytes, buffer, got))
            return StatusPortFailure;

        // Exception reply: code and CRC follow; only the code is looked at.
        if (buffer[1] > ExceptionFlag) {
            if (!port_.Read(ExceptionTailLength, buffer + HeaderBytes, got))
                return StatusPortFailure;
            // Without its code byte, or with a code of 0, the frame is no exception reply at
            // all; passing the stale byte or the 0 on would report a broken reply as success.
            if (got == 0)
                return StatusShortReply;
            if (buffer[HeaderBytes] == 0)
                return StatusCrcMismatch;
            return buffer[HeaderBytes];
        }

        // The rest of the frame, by its expected length.
        const unsigned bodyBytes = expectedLength - HeaderBytes;
        if (!port_.Read(bodyBytes, buffer + HeaderBytes, got))
            return StatusPortFailure;
        count = static_cast<uint8_t>(got);
        if (got != bodyBytes)
            return StatusShortReply;

        // The CRC over everything before it.
        const uint8_t crcAt = static_cast<uint8_t>(expectedLength - CrcBytes);
        const uint16_t crc = Crc16(crcAt, buffer);
        if (buffer[crcAt] != HighByte(crc) || buffer[crcAt + 1] != LowByte(crc))
            return StatusCrcMismatch;
        return StatusOk;
    }

private:
    using Frame = std::array<uint8_t, FrameBufferBytes>;
    static constexpr uint8_t HeaderBytes = 2;    // address and function code
    static constexpr uint8_t CrcBytes = 2;
    static constexpr std::size_t ByteCountIndex = 2;
    static constexpr std::size_t DataIndex = 3;

    static uint8_t HighByte(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
    static uint8_t LowByte(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }

    // Address, function and, for the vendor functions, the access key.
    static uint8_t StartFrame(Frame& frame, uint8_t function, bool keyed)
    {
        uint8_t n = 0;
        frame[n++] = RequestAddress;
        frame[n++] = function;
        if (keyed) {
            frame[n++] = AccessKeyHigh;
            frame[n++] = AccessKeyLow;
        }
        return n;
    }
    static uint8_t PutWord(Frame& frame, uint8_t at, uint16_t value)
    {
        frame[at] = HighByte(value);
        frame[at + 1] = LowByte(value);
        return static_cast<uint8_t>(at + 2);
    }

    bool SendRequest(Frame& frame, uint8_t lengthBeforeCrc)
    {
        const uint16_t crc = Crc16(lengthBeforeCrc, frame.data());
        frame[lengthBeforeCrc] = HighByte(crc);
        frame[lengthBeforeCrc + 1] = LowByte(crc);
        // A reply that came after its own time-out must not pass for the answer to this request.
        port_.PurgeInput();
        return port_.Write(lengthBeforeCrc + CrcBytes, frame.data());
    }

    int ReadRegisters(uint8_t function, bool keyed, uint16_t registerCount, uint8_t* block,
                      std::size_t blockBytes)
    {
        Frame frame{};
        uint8_t n = StartFrame(frame, function, keyed);
        n = PutWord(frame, n, 0);  // start register
        n = PutWord(frame, n, registerCount);
        if (!SendRequest(frame, n))
            return StatusPortFailure;
        uint8_t count = 0;
        const int status = ReceiveReply(frame.data(), ReadReplyLength(registerCount), count);
        if (status == StatusOk) {
            // As many data bytes as the reply says, never more than the block holds.
            const std::size_t bytes = std::min<std::size_t>(frame[ByteCountIndex], blockBytes);
            std::memcpy(block, frame.data() + DataIndex, bytes);
        }
        return status;
    }

    int WriteRegisters(uint8_t function, bool keyed, uint16_t start, uint16_t registerCount,
                       const uint8_t* payload, std::size_t payloadBytes)
    {
        Frame frame{};
        uint8_t n = StartFrame(frame, function, keyed);
        n = PutWord(frame, n, start);
        n = PutWord(frame, n, registerCount);
        frame[n++] = static_cast<uint8_t>(payloadBytes);
        std::memcpy(frame.data() + n, payload, payloadBytes);
        n = static_cast<uint8_t>(n + payloadBytes);
        if (!SendRequest(frame, n))
            return StatusPortFailure;
        uint8_t count = 0;
        return ReceiveReply(frame.data(), WriteReplyLength, count);
    }

    int Command(uint8_t function, bool keyed, std::chrono::milliseconds pause)
    {
        Frame frame{};
        const uint8_t n = StartFrame(frame, function, keyed);
        const uint8_t replyLength = n + CrcBytes;  // the module echoes the command
        const bool sent = SendRequest(frame, n);
        // The pause runs whether or not the write went out.
        if (pause.count() > 0)
            pause_(pause);
        if (!sent)
            return StatusPortFailure;
        uint8_t count = 0;
        return ReceiveReply(frame.data(), replyLength, count);
    }

    Port& port_;
    Pause pause_;
};
} // namespace modbus
