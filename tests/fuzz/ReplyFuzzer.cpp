// Feeds arbitrary bytes as the module's answer to every operation, through the same exchange
// steps the serial port runs. Whatever the line brings: no crash, no read past a buffer, a
// status from the documented set, and the caller's block changed only on success.
#include "modbus/RtuExchange.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
// Plays the line: hands out the fuzz bytes as a serial port would hand out what arrived,
// and fails a transfer where the control byte says so.
class FuzzPort {
public:
    FuzzPort(const uint8_t* data, std::size_t size, uint8_t failures)
        : data_(data), size_(size), failures_(failures) {}

    bool Write(unsigned count, const uint8_t* bytes)
    {
        if (count > modbus::FrameBufferBytes)
            std::abort();
        volatile uint8_t touch = 0;   // every byte of the request must be readable
        for (unsigned i = 0; i < count; ++i)
            touch = touch ^ bytes[i];
        return !(failures_ & WriteFails);
    }
    bool Read(unsigned count, uint8_t* buffer, unsigned& got)
    {
        const unsigned readIndex = reads_++;
        if (failures_ & (FirstReadFails << readIndex))
            return false;
        got = static_cast<unsigned>(std::min<std::size_t>(count, size_ - at_));
        std::memcpy(buffer, data_ + at_, got);
        at_ += got;
        return true;
    }
    void PurgeInput() {}

    static constexpr uint8_t WriteFails = 0x01;
    static constexpr uint8_t FirstReadFails = 0x02;

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    uint8_t failures_;
    unsigned reads_ = 0;
};

void NoPause(std::chrono::milliseconds) {}

void CheckStatus(int status)
{
    if (status < modbus::StatusUnexpectedReply || status > modbus::MaxExceptionCode)
        std::abort();
}

template <std::size_t N>
void CheckBlock(int status, const std::array<uint8_t, N>& block, uint8_t sentinel)
{
    CheckStatus(status);
    if (status == modbus::StatusOk)
        return;
    for (uint8_t b : block)
        if (b != sentinel)
            std::abort();
}

constexpr uint8_t Sentinel = 0xA5;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t operation = data[0] % 7;
    FuzzPort port(data + 2, size - 2, data[1]);
    modbus::RtuExchange<FuzzPort> exchange(port, &NoPause);

    switch (operation) {
    case 0: {
        MeasurementRecord r;
        r.fill(Sentinel);
        CheckBlock(exchange.ReadMeasurement(r), r, Sentinel);
        break;
    }
    case 1: {
        ParameterBlock b;
        b.fill(Sentinel);
        CheckBlock(exchange.ReadParameters(b), b, Sentinel);
        break;
    }
    case 2: {
        InternalBlock b;
        b.fill(Sentinel);
        CheckBlock(exchange.ReadInternalParameters(b), b, Sentinel);
        break;
    }
    case 3: CheckStatus(exchange.WriteParameters(ParameterPayload{})); break;
    case 4: CheckStatus(exchange.WriteInternalParameters(InternalPayload{})); break;
    case 5: CheckStatus(exchange.Calibrate()); break;
    default: CheckStatus(exchange.ResetEnergy()); break;
    }
    return 0;
}
