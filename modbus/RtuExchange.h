#pragma once
// The steps of every module operation, written once for any port that reads, writes and
// waits for a quiet line as CSerial does: CModBusRtu runs them on its serial port, the fuzz
// target on bytes it makes up. Results as modbus/ExchangeResult.h names them.
//
// The line around each exchange, in this order:
//  1. Before the request the line must have been quiet for the inter-frame silence
//     (FrameSilence: 3.5 characters, 3.65 ms at 9600 baud, 1.75 ms above 19200 baud),
//     counted from the last byte received or sent on the port. After an exchange that did not
//     end with a whole reply (no reply, short, CRC, unexpected reply, other address, a port
//     failure once the request was out), a reply to that request may still come until the
//     module's longest turnaround (ExchangeTiming::lateReplyLimit, 2 s) has passed since the
//     request's end on the line (plus the calibrate pause after the calibrate command): the
//     silence then counts from that moment at the earliest. Whatever arrives before the
//     request, or waited in the driver, is read and dropped as discarded: a late reply is never
//     taken for the answer to a later request. A reply later than the turnaround is outside
//     what the module does. A line that brings a whole frame's worth (LineBufferBytes) without
//     falling quiet chatters: the rest is purged unseen and the request goes out.
//  2. The request, then the reply check (ReceiveReply).
//  3. What follows the checked bytes: after a whole reply (good, or an exception) whatever
//     comes before the line falls quiet for the silence is extra; the reading stays good (on a
//     shared bus it may be the next device's frame). After a rejected reply its rest is read
//     until the line falls quiet for the port's read interval (20 ms), so that it is seen
//     whole; if a whole reply to the request begins in it after other bytes, those were noise
//     before it. The result stays as the check decided: noise before a reply is an unexpected
//     reply.
// Every byte received goes to the LineAccount, if one is set, once and in order, with its role.
#include "modbus/Crc16.h"
#include "modbus/ModbusProtocol.h"
#include "transport/LineTime.h"
#include "modbus/ExchangeResult.h"
#include "modbus/LineAccount.h"
#include "modbus/ModuleBlocks.h"
#include "transport/PortTimeouts.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

namespace modbus {
constexpr std::chrono::milliseconds CalibratePause{3000};  // the module calibrates before it answers
// The module's longest turnaround: no reply to a request begins later than this after the
// request's end on the line. Nearly twice the 1040 ms a read waits for a reply's first byte, so
// that a reply too late for its own read (by up to 1.5 s and more) is dropped before the next.
constexpr std::chrono::milliseconds LateReplyLimit{2000};
constexpr std::size_t FrameBufferBytes = 49;               // longest reply: 22 internal registers
constexpr std::size_t LineBufferBytes = 256;               // the longest RTU frame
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

// The times the exchanges keep on one line; CModBusRtu fills in the line's own from its port.
struct ExchangeTiming {
    std::chrono::milliseconds calibratePause = CalibratePause;  // before the calibrate reply
    std::chrono::milliseconds lateReplyLimit = LateReplyLimit;  // the module's longest turnaround
    std::chrono::nanoseconds frameSilence = FrameSilence(9600);  // at the line's speed
    std::chrono::milliseconds replyPause = PortTimeouts{}.readInterval;  // within one reply
};

inline void SleepFor(std::chrono::milliseconds pause)
{
    std::this_thread::sleep_for(pause);
}

// Bytes already received, handed out again as a port would: the reply check run over them.
class ReceivedBytes {
public:
    ReceivedBytes(const uint8_t* bytes, unsigned count) : bytes_(bytes), left_(count) {}

    bool Read(unsigned count, uint8_t* buffer, unsigned& got)
    {
        got = std::min(count, left_);
        std::memcpy(buffer, bytes_, got);
        bytes_ += got;
        left_ -= got;
        return true;
    }

private:
    const uint8_t* bytes_;
    unsigned left_;
};

template <class Port>
class RtuExchange {
public:
    using Pause = void (*)(std::chrono::milliseconds);
    using Clock = std::chrono::steady_clock;

    // `pause` waits out the calibrate pause.
    explicit RtuExchange(Port& port, Pause pause = &SleepFor) : port_(port), pause_(pause) {}

    // Each takes effect from the next operation on.
    void SetTiming(const ExchangeTiming& timing) { timing_ = timing; }
    // The module asked: RequestAddress (the default) reaches the one module on the line.
    void SetAddress(uint8_t address) { address_ = address; }
    uint8_t Address() const { return address_; }
    // Where the received bytes are accounted; nullptr: nowhere.
    void SetAccount(LineAccount* account) { account_ = account; }
    // When the last operation's reply check decided (or the operation failed before it), before
    // the line was watched for what follows and anything was accounted: the end of the
    // exchange on the line, which a pause after it counts from.
    Clock::time_point LastExchangeEnd() const { return exchangeEnd_; }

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
    ExchangeResult Calibrate() { return Command(FnCalibrate, true, timing_.calibratePause); }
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
    // line answers it with its own address. The bytes come from `source` (the port, or bytes
    // received before) into `buffer`; `received` grows by every byte read, also before a failure.
    template <class Source>
    ExchangeResult ReceiveReply(Source& source, const ReplyShape& shape, uint8_t* buffer, unsigned& received) const
    {
        unsigned got = 0;
        const bool headerRead = source.Read(HeaderBytes, buffer, got);
        received += got;
        if (!headerRead)
            return Failed(ExchangeError::PortFailure);
        if (got == 0)
            return Failed(ExchangeError::NoReply);
        if (got < HeaderBytes)
            return Failed(ExchangeError::ShortReply);
        if (address_ != RequestAddress && buffer[AddressIndex] != address_)
            return Failed(ExchangeError::OtherAddress);

        const uint8_t function = buffer[FunctionIndex];
        if (function == (shape.function | ExceptionFlag))
            return ReceiveException(source, buffer, received);
        if (function != shape.function)
            return Failed(ExchangeError::UnexpectedReply);

        const unsigned bodyBytes = shape.length - HeaderBytes;
        got = 0;
        const bool bodyRead = source.Read(bodyBytes, buffer + HeaderBytes, got);
        received += got;
        if (!bodyRead)
            return Failed(ExchangeError::PortFailure);

        const unsigned echoedArrived = std::min<unsigned>(got, shape.echoedBytes);
        if (!std::equal(shape.echoed.begin(), shape.echoed.begin() + echoedArrived, buffer + HeaderBytes))
            return Failed(ExchangeError::UnexpectedReply);
        if (got != bodyBytes)
            return Failed(ExchangeError::ShortReply);
        return HasValidCrc(buffer, shape.length) ? ExchangeResult{} : Failed(ExchangeError::CrcMismatch);
    }

private:
    using Frame = std::array<uint8_t, FrameBufferBytes>;
    // Where bytes lie among those received in one exchange.
    struct Span {
        unsigned at = 0;
        unsigned length = 0;
    };
    static constexpr uint8_t HeaderBytes = 2;    // address and function code
    static constexpr uint8_t CrcBytes = 2;
    static constexpr std::size_t AddressIndex = 0;
    static constexpr std::size_t FunctionIndex = 1;
    static constexpr std::size_t DataIndex = 3;  // after address, function and byte count
    static constexpr uint8_t ExceptionFrameBytes = HeaderBytes + ExceptionTailLength;
    static constexpr uint8_t NoExceptionCode = 0;

    static ExchangeResult Failed(ExchangeError error) { return ExchangeResult::Failed(error); }
    // A reply that came whole and answers the request, whether it was a success or a refusal.
    static bool IsWholeReply(const ExchangeResult& result)
    {
        return result.Ok() || result.error == ExchangeError::Exception;
    }
    static uint8_t HighByte(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
    static uint8_t LowByte(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }

    static bool HasValidCrc(const uint8_t* frame, uint8_t length)
    {
        const uint8_t crcAt = static_cast<uint8_t>(length - CrcBytes);
        const uint16_t crc = Crc16(crcAt, frame);
        return frame[crcAt] == HighByte(crc) && frame[crcAt + 1] == LowByte(crc);
    }

    template <class Source>
    static ExchangeResult ReceiveException(Source& source, uint8_t* buffer, unsigned& received)
    {
        unsigned got = 0;
        const bool read = source.Read(ExceptionTailLength, buffer + HeaderBytes, got);
        received += got;
        if (!read)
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

    // One request and its reply, the line kept as the header says. `pause`: the module's work
    // before it answers (the calibrate pause); it runs whether or not the request went out.
    ExchangeResult Exchange(Frame& request, uint8_t lengthBeforeCrc, const ReplyShape& shape,
                            std::chrono::milliseconds pause)
    {
        const bool sent = AwaitQuietLine() && SendRequest(request, lengthBeforeCrc);
        const Clock::time_point requestEnd = port_.LastLineActivity();
        if (pause.count() > 0)
            pause_(pause);
        unsigned received = 0;
        const ExchangeResult result = sent ? ReceiveReply(port_, shape, line_.data(), received)
                                           : Failed(ExchangeError::PortFailure);
        exchangeEnd_ = Clock::now();
        if (sent && !IsWholeReply(result))
            answerOwedUntil_ = requestEnd + pause + timing_.lateReplyLimit;
        const unsigned checked = received;
        received += ReadRest(result, received);
        AccountReply(shape, result, checked, received);
        return result;
    }

    // Step 1: the silence before the request, after a failed exchange not before the late
    // reply's time is up; what arrives meanwhile is discarded.
    bool AwaitQuietLine()
    {
        unsigned got = 0;
        const bool ok = port_.ReadUntilQuiet(LineBufferBytes, line_.data(), got, answerOwedUntil_,
                                             timing_.frameSilence);
        Account(FrameRole::Discarded, got);
        if (ok && got == LineBufferBytes)
            port_.PurgeInput();
        return ok;
    }

    bool SendRequest(Frame& frame, uint8_t lengthBeforeCrc)
    {
        const uint16_t crc = Crc16(lengthBeforeCrc, frame.data());
        frame[lengthBeforeCrc] = HighByte(crc);
        frame[lengthBeforeCrc + 1] = LowByte(crc);
        return port_.Write(lengthBeforeCrc + CrcBytes, frame.data());
    }

    // Step 3: what follows the `received` bytes checked until the line falls quiet; nothing
    // when no byte came or the port failed. A failure here leaves the result as it is.
    unsigned ReadRest(const ExchangeResult& result, unsigned received)
    {
        if (received == 0 || result.error == ExchangeError::PortFailure)
            return 0;
        const Clock::duration quiet = IsWholeReply(result) ? Clock::duration(timing_.frameSilence)
                                                           : Clock::duration(timing_.replyPause);
        unsigned got = 0;
        (void)port_.ReadUntilQuiet(static_cast<unsigned>(LineBufferBytes - received), line_.data() + received,
                                   got, Clock::time_point{}, quiet);
        return got;
    }

    // The bytes received since the request: noise, the reply, extra bytes.
    void AccountReply(const ReplyShape& shape, const ExchangeResult& result, unsigned checked, unsigned received)
    {
        if (account_ == nullptr)
            return;
        Span reply{0, received};
        if (IsWholeReply(result))
            reply.length = checked;
        else if (const std::optional<Span> found = FindReply(shape, received))
            reply = *found;
        Account(FrameRole::Noise, reply.at);
        account_->Account(FrameRole::Reply, reply.length, result);
        Account(FrameRole::Extra, received - reply.at - reply.length);
    }

    // Where a whole reply to the request begins after other bytes among those received: the
    // check run again from each later byte on.
    std::optional<Span> FindReply(const ReplyShape& shape, unsigned received) const
    {
        for (unsigned at = 1; at < received; ++at) {
            ReceivedBytes bytes(line_.data() + at, received - at);
            Frame frame{};
            unsigned length = 0;
            if (IsWholeReply(ReceiveReply(bytes, shape, frame.data(), length)))
                return Span{at, length};
        }
        return std::nullopt;
    }

    void Account(FrameRole role, unsigned count)
    {
        if (account_ != nullptr && count > 0)
            account_->Account(role, count, ExchangeResult{});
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
        const ExchangeResult result = Exchange(frame, n, shape, std::chrono::milliseconds(0));
        // The byte count was checked: the reply holds exactly the block's bytes.
        if (result.Ok())
            std::memcpy(block, line_.data() + DataIndex, blockBytes);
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
        return Exchange(frame, n, shape, std::chrono::milliseconds(0));
    }

    ExchangeResult Command(uint8_t function, bool keyed, std::chrono::milliseconds pause)
    {
        Frame frame{};
        const uint8_t n = StartFrame(frame, function, keyed);
        // The module echoes the command: function code and key, if any.
        const ReplyShape shape = EchoingShape(frame, static_cast<uint8_t>(n + CrcBytes), HeaderBytes,
                                              static_cast<uint8_t>(n - HeaderBytes));
        return Exchange(frame, n, shape, pause);
    }

    Port& port_;
    Pause pause_;
    ExchangeTiming timing_;
    uint8_t address_ = RequestAddress;
    LineAccount* account_ = nullptr;
    // What the port received in the exchange under way, from the request on.
    std::array<uint8_t, LineBufferBytes> line_{};
    // After a failed exchange: until when its reply may still come.
    Clock::time_point answerOwedUntil_{};
    Clock::time_point exchangeEnd_{};
};
} // namespace modbus
