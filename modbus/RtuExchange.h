#pragma once
// The steps of every module operation, written once for any port that reads, writes and
// purges as CSerial does: CModBusRtu runs them on its serial port, the fuzz target on bytes it
// makes up. Results as modbus/ExchangeResult.h names them.
#include "modbus/Crc16.h"
#include "modbus/ModbusProtocol.h"
#include "modbus/ExchangeResult.h"
#include "modbus/ModuleBlocks.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>

namespace modbus {
constexpr std::chrono::milliseconds CalibratePause{3000};  // the module calibrates before it answers
constexpr std::size_t FrameBufferBytes = 49;               // longest reply: 22 internal registers
constexpr std::size_t MaxEchoedBytes = 4;                  // a write's start and count
// A read's good reply carries exactly the caller's block: its byte count is checked against
// the registers asked for, and then that many bytes are copied.
static_assert(MeasurementRecordBytes == 2 * MeasurementRegisterCount, "measurement block and read disagree");
static_assert(ParameterBlockBytes == 2 * ParameterRegisterCount, "parameter block and read disagree");
static_assert(InternalBlockBytes == 2 * InternalRegisterCount, "internal block and read disagree");

// What the one good reply to a request looks like.
struct ReplyShape {
    uint8_t function = 0;   // the request's function code
    uint8_t length = 0;     // the whole reply, CRC included
    // The bytes the reply must carry right after its function code: the byte count of a
    // register read, the start and count of a write, the access key of a keyed command.
    std::array<uint8_t, MaxEchoedBytes> echoed{};
    uint8_t echoedBytes = 0;
};

inline void SleepFor(std::chrono::milliseconds pause)
{
    std::this_thread::sleep_for(pause);
}

template <class Port>
class RtuExchange {
public:
    using Pause = void (*)(std::chrono::milliseconds);

    // `calibratePause`: how long the module calibrates before it answers the calibrate command.
    // `address`: the module asked; RequestAddress reaches the one module on the line.
    explicit RtuExchange(Port& port, std::chrono::milliseconds calibratePause = CalibratePause,
                         Pause pause = &SleepFor, uint8_t address = RequestAddress)
        : port_(port), calibratePause_(calibratePause), pause_(pause), address_(address)
    {
    }

    ExchangeResult ReadMeasurement(MeasurementRecord& record)
    {
        return ReadRegisters(FnReadInput, false, MeasurementRegisterCount, record.data(), record.size());
    }
    ExchangeResult ReadParameters(ParameterBlock& block)
    {
        return ReadRegisters(FnReadHolding, false, ParameterRegisterCount, block.data(), block.size());
    }
    ExchangeResult ReadInternalParameters(InternalBlock& block)
    {
        return ReadRegisters(FnReadInternal, true, InternalRegisterCount, block.data(), block.size());
    }
    ExchangeResult WriteParameters(const ParameterPayload& payload)
    {
        return WriteRegisters(FnWriteMultiple, false, 0, ParameterWriteCount, payload.data(),
                              payload.size());
    }
    ExchangeResult WriteInternalParameters(const InternalPayload& payload)
    {
        return WriteRegisters(FnWriteInternal, true, InternalWriteStart, InternalWriteCount,
                              payload.data(), payload.size());
    }
    ExchangeResult Calibrate() { return Command(FnCalibrate, true, calibratePause_); }
    ExchangeResult ResetEnergy() { return Command(FnResetEnergy, false, std::chrono::milliseconds(0)); }

    // The reply check, in this order; the first step that fails decides the result:
    //  1. Header (address, function code). A failed read: port failure. Nothing within the
    //     header's time-out: no reply; one byte: a short reply; both at once, without
    //     waiting for a body. A module asked at its own address must answer from it: a reply
    //     from another is crosstalk on a shared bus (other address).
    //  2. Function code = the request's | 0x80: an exception reply. Its code and CRC must
    //     arrive (else short) and the CRC must match (else CRC mismatch) before the code is
    //     believed; a code of 0 is no exception code (unexpected reply).
    //  3. Any other function code than the request's: unexpected reply.
    //  4. The body by the expected length (a failed read: port failure).
    //  5. The bytes the reply must carry after its function code (shape.echoed), as far as
    //     they arrived: any difference is an unexpected reply.
    //  6. Fewer bytes than the expected length: short reply.
    //  7. The CRC over everything before it: CRC mismatch.
    // A request to RequestAddress leaves the reply's address uncompared: the one module on the
    // line answers it with its own address. `count` receives what the body read delivered; it is left alone when no
    // body was read.
    ExchangeResult ReceiveReply(const ReplyShape& shape, uint8_t* buffer, uint8_t& count)
    {
        unsigned got = 0;
        if (!port_.Read(HeaderBytes, buffer, got))
            return Failed(ExchangeError::PortFailure);
        if (got == 0)
            return Failed(ExchangeError::NoReply);
        if (got < HeaderBytes)
            return Failed(ExchangeError::ShortReply);
        if (address_ != RequestAddress && buffer[AddressIndex] != address_)
            return Failed(ExchangeError::OtherAddress);

        const uint8_t function = buffer[FunctionIndex];
        if (function == (shape.function | ExceptionFlag))
            return ReceiveException(buffer);
        if (function != shape.function)
            return Failed(ExchangeError::UnexpectedReply);

        const unsigned bodyBytes = shape.length - HeaderBytes;
        if (!port_.Read(bodyBytes, buffer + HeaderBytes, got))
            return Failed(ExchangeError::PortFailure);
        count = static_cast<uint8_t>(got);

        const unsigned echoedArrived = std::min<unsigned>(got, shape.echoedBytes);
        if (!std::equal(shape.echoed.begin(), shape.echoed.begin() + echoedArrived, buffer + HeaderBytes))
            return Failed(ExchangeError::UnexpectedReply);
        if (got != bodyBytes)
            return Failed(ExchangeError::ShortReply);
        return HasValidCrc(buffer, shape.length) ? ExchangeResult{} : Failed(ExchangeError::CrcMismatch);
    }

private:
    using Frame = std::array<uint8_t, FrameBufferBytes>;
    static constexpr uint8_t HeaderBytes = 2;    // address and function code
    static constexpr uint8_t CrcBytes = 2;
    static constexpr std::size_t AddressIndex = 0;
    static constexpr std::size_t FunctionIndex = 1;
    static constexpr std::size_t DataIndex = 3;  // after address, function and byte count
    static constexpr uint8_t ExceptionFrameBytes = HeaderBytes + ExceptionTailLength;
    static constexpr uint8_t NoExceptionCode = 0;

    static ExchangeResult Failed(ExchangeError error) { return ExchangeResult::Failed(error); }
    static uint8_t HighByte(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
    static uint8_t LowByte(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }

    static bool HasValidCrc(const uint8_t* frame, uint8_t length)
    {
        const uint8_t crcAt = static_cast<uint8_t>(length - CrcBytes);
        const uint16_t crc = Crc16(crcAt, frame);
        return frame[crcAt] == HighByte(crc) && frame[crcAt + 1] == LowByte(crc);
    }

    ExchangeResult ReceiveException(uint8_t* buffer)
    {
        unsigned got = 0;
        if (!port_.Read(ExceptionTailLength, buffer + HeaderBytes, got))
            return Failed(ExchangeError::PortFailure);
        if (got != ExceptionTailLength)
            return Failed(ExchangeError::ShortReply);
        if (!HasValidCrc(buffer, ExceptionFrameBytes))
            return Failed(ExchangeError::CrcMismatch);
        const uint8_t code = buffer[HeaderBytes];
        return code == NoExceptionCode ? Failed(ExchangeError::UnexpectedReply) : ExchangeResult::ModuleException(code);
    }

    // Address, function and, for the vendor functions, the access key.
    uint8_t StartFrame(Frame& frame, uint8_t function, bool keyed) const
    {
        uint8_t n = 0;
        frame[n++] = address_;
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
    // The reply must carry frame[from .. from + bytes) right after its function code.
    static ReplyShape EchoingShape(const Frame& frame, uint8_t length, std::size_t from, uint8_t bytes)
    {
        ReplyShape shape;
        shape.function = frame[FunctionIndex];
        shape.length = length;
        std::copy_n(frame.begin() + static_cast<long>(from), bytes, shape.echoed.begin());
        shape.echoedBytes = bytes;
        return shape;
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

    ExchangeResult ReadRegisters(uint8_t function, bool keyed, uint16_t registerCount, uint8_t* block,
                      std::size_t blockBytes)
    {
        Frame frame{};
        uint8_t n = StartFrame(frame, function, keyed);
        n = PutWord(frame, n, 0);  // start register
        n = PutWord(frame, n, registerCount);
        ReplyShape shape;
        shape.function = function;
        shape.length = ReadReplyLength(registerCount);
        shape.echoed[0] = static_cast<uint8_t>(2 * registerCount);  // the byte count
        shape.echoedBytes = 1;
        if (!SendRequest(frame, n))
            return Failed(ExchangeError::PortFailure);
        uint8_t count = 0;
        const ExchangeResult result = ReceiveReply(shape, frame.data(), count);
        // The byte count was checked: the reply holds exactly the block's bytes.
        if (result.Ok())
            std::memcpy(block, frame.data() + DataIndex, blockBytes);
        return result;
    }

    ExchangeResult WriteRegisters(uint8_t function, bool keyed, uint16_t start, uint16_t registerCount,
                       const uint8_t* payload, std::size_t payloadBytes)
    {
        Frame frame{};
        const uint8_t startAt = StartFrame(frame, function, keyed);
        uint8_t n = PutWord(frame, startAt, start);
        n = PutWord(frame, n, registerCount);
        frame[n++] = static_cast<uint8_t>(payloadBytes);
        std::memcpy(frame.data() + n, payload, payloadBytes);
        n = static_cast<uint8_t>(n + payloadBytes);
        // The acknowledgement echoes the start and the count (the key is not echoed).
        const ReplyShape shape = EchoingShape(frame, WriteReplyLength, startAt, MaxEchoedBytes);
        if (!SendRequest(frame, n))
            return Failed(ExchangeError::PortFailure);
        uint8_t count = 0;
        return ReceiveReply(shape, frame.data(), count);
    }

    ExchangeResult Command(uint8_t function, bool keyed, std::chrono::milliseconds pause)
    {
        Frame frame{};
        const uint8_t n = StartFrame(frame, function, keyed);
        // The module echoes the command: function code and key, if any.
        const ReplyShape shape = EchoingShape(frame, static_cast<uint8_t>(n + CrcBytes), HeaderBytes,
                                              static_cast<uint8_t>(n - HeaderBytes));
        const bool sent = SendRequest(frame, n);
        // The pause runs whether or not the write went out.
        if (pause.count() > 0)
            pause_(pause);
        if (!sent)
            return Failed(ExchangeError::PortFailure);
        uint8_t count = 0;
        return ReceiveReply(shape, frame.data(), count);
    }

    Port& port_;
    std::chrono::milliseconds calibratePause_;
    Pause pause_;
    uint8_t address_;
};
} // namespace modbus
