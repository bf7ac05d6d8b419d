// Feeds arbitrary bytes as the module's answer to every operation, through the same exchange
// steps the serial port runs. Whatever the line brings: no crash, no read past a buffer, a
// status from the documented set, the caller's block changed only on success, success only
// when the bytes really are the good reply (checked here apart from the exchange's own check:
// function code, byte count or echo, length and a CRC computed bit by bit), and every byte
// received accounted for once, with one reply among them.
#include "modbus/RtuExchange.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Plays the line: hands out the fuzz bytes as a serial port would hand out what arrived after
// the request, and fails a transfer where the control byte says so.
class FuzzPort {
public:
    using Clock = std::chrono::steady_clock;

    FuzzPort(const uint8_t* data, std::size_t size, uint8_t failures)
        : data_(data), size_(size), failures_(failures) {}

    bool Write(unsigned count, const uint8_t* bytes)
    {
        if (count > modbus::FrameBufferBytes)
            std::abort();
        volatile uint8_t touch = 0;   // every byte of the request must be readable
        for (unsigned i = 0; i < count; ++i)
            touch = touch ^ bytes[i];
        written_ = !(failures_ & WriteFails);
        return written_;
    }
    bool Read(unsigned count, uint8_t* buffer, unsigned& got)
    {
        const unsigned readIndex = reads_++;
        if (failures_ & (FirstReadFails << readIndex))
            return false;
        return HandOut(count, buffer, got);
    }
    // Nothing comes before the request; after it, what is left.
    bool ReadUntilQuiet(unsigned count, uint8_t* buffer, unsigned& got, Clock::time_point, Clock::duration)
    {
        got = 0;
        return !written_ || HandOut(count, buffer, got);
    }
    Clock::time_point LastLineActivity() const { return {}; }
    void PurgeInput() {}
    std::size_t HandedOut() const { return at_; }

    static constexpr uint8_t WriteFails = 0x01;
    static constexpr uint8_t FirstReadFails = 0x02;

private:
    bool HandOut(unsigned count, uint8_t* buffer, unsigned& got)
    {
        got = static_cast<unsigned>(std::min<std::size_t>(count, size_ - at_));
        std::memcpy(buffer, data_ + at_, got);
        at_ += got;
        return true;
    }

    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    uint8_t failures_;
    unsigned reads_ = 0;
    bool written_ = false;
};

// Counts what the exchange accounted for: nothing before the request here, then the bytes
// received in order, one reply among them.
class CountingAccount final : public LineAccount {
public:
    void Account(FrameRole role, std::size_t count, const ExchangeResult&) override
    {
        bytes_ += count;
        if (role == FrameRole::Reply)
            ++replies_;
        else if (count == 0 || role == FrameRole::Discarded || (role == FrameRole::Noise) == (replies_ > 0))
            std::abort();   // an empty frame, or roles out of their order
    }
    bool Balanced(std::size_t received) const { return bytes_ == received && replies_ == 1; }

private:
    std::size_t bytes_ = 0;
    unsigned replies_ = 0;
};

void NoPause(std::chrono::milliseconds) {}

// CRC-16/MODBUS the slow way, low byte first on the wire.
bool CrcMatches(const uint8_t* frame, std::size_t length)
{
    uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i + 2 < length; ++i) {
        crc ^= frame[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return frame[length - 2] == (crc & 0xFF) && frame[length - 1] == (crc >> 8);
}

// The one good reply: the request's function code, then exactly these bytes, in a frame of
// this length with its CRC.
struct GoodReply {
    uint8_t function;
    std::vector<uint8_t> afterFunction;
    std::size_t length;
};

GoodReply ReadReply(uint8_t function, uint16_t registers)
{
    return {function, {static_cast<uint8_t>(2 * registers)}, static_cast<std::size_t>(2 * registers + 5)};
}

constexpr uint8_t Sentinel = 0xA5;
constexpr std::size_t DataAt = 3;

// A success that the line's bytes do not bear out ends the run.
void CheckStatus(const ExchangeResult& result, const GoodReply& good, const uint8_t* line, std::size_t lineBytes)
{
    // An exception is believed only with a code, and only its own kind carries one.
    if ((result.error == ExchangeError::Exception) != (result.exceptionCode != 0))
        std::abort();
    if (!result.Ok())
        return;
    if (lineBytes < good.length || line[1] != good.function ||
        !std::equal(good.afterFunction.begin(), good.afterFunction.end(), line + 2) ||
        !CrcMatches(line, good.length))
        std::abort();
}

template <std::size_t N>
void CheckBlock(const ExchangeResult& result, const GoodReply& good, const std::array<uint8_t, N>& block, const uint8_t* line,
                std::size_t lineBytes)
{
    CheckStatus(result, good, line, lineBytes);
    if (result.Ok()) {
        if (std::memcmp(block.data(), line + DataAt, N) != 0)
            std::abort();
        return;
    }
    for (uint8_t b : block)
        if (b != Sentinel)
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    using namespace modbus;
    const uint8_t operation = data[0] % 7;
    const uint8_t* line = data + 2;
    const std::size_t lineBytes = size - 2;
    FuzzPort port(line, lineBytes, data[1]);
    CountingAccount account;
    RtuExchange<FuzzPort> exchange(port, &NoPause);
    exchange.SetAccount(&account);

    switch (operation) {
    case 0: {
        MeasurementRecord r;
        r.fill(Sentinel);
        CheckBlock(exchange.ReadMeasurement(r), ReadReply(FnReadInput, MeasurementRegisterCount), r, line,
                   lineBytes);
        break;
    }
    case 1: {
        ParameterBlock b;
        b.fill(Sentinel);
        CheckBlock(exchange.ReadParameters(b), ReadReply(FnReadHolding, ParameterRegisterCount), b, line,
                   lineBytes);
        break;
    }
    case 2: {
        InternalBlock b;
        b.fill(Sentinel);
        CheckBlock(exchange.ReadInternalParameters(b), ReadReply(FnReadInternal, InternalRegisterCount), b, line,
                   lineBytes);
        break;
    }
    case 3:
        CheckStatus(exchange.WriteParameters(ParameterPayload{}),
                    {FnWriteMultiple, {0x00, 0x00, 0x00, 0x04}, WriteReplyLength}, line, lineBytes);
        break;
    case 4:
        CheckStatus(exchange.WriteInternalParameters(InternalPayload{}),
                    {FnWriteInternal, {0x00, 0x0D, 0x00, 0x09}, WriteReplyLength}, line, lineBytes);
        break;
    case 5:
        CheckStatus(exchange.Calibrate(), {FnCalibrate, {0x4B, 0x19}, 6}, line, lineBytes);
        break;
    default: CheckStatus(exchange.ResetEnergy(), {FnResetEnergy, {}, 4}, line, lineBytes); break;
    }
    if (!account.Balanced(port.HandedOut()))
        std::abort();
    return 0;
}
