#include "tools/sim/FaultInjector.h"

#include "modbus/ModbusProtocol.h"

namespace {
constexpr uint8_t NoiseByte = 0x00;    // what a line glitch most often reads as
constexpr uint8_t FlippedCrcBit = 0x01;
constexpr std::size_t FunctionIndex = 1;
constexpr std::size_t ByteCountIndex = 2;
constexpr std::size_t DataIndex = 3;
constexpr uint8_t PaddingByte = 0x00;

bool IsReadReply(const Frame& reply)
{
    const uint8_t function = reply[FunctionIndex];
    return function == modbus::FnReadInput || function == modbus::FnReadHolding ||
           function == modbus::FnReadInternal;
}

// The frame without its CRC, changed by `change`, then signed again: wrong, yet whole.
template <typename Change>
Frame Resigned(Frame reply, Change change)
{
    reply.resize(reply.size() - CrcBytes);
    change(reply);
    AppendCrc(reply);
    return reply;
}

// The data cut or padded to `count` bytes, under a byte count that says so.
Frame WithByteCount(Frame reply, unsigned count)
{
    return Resigned(std::move(reply), [count](Frame& f) {
        f.resize(DataIndex + count, PaddingByte);
        f[ByteCountIndex] = static_cast<uint8_t>(count);
    });
}
} // namespace

void FaultInjector::Set(const Fault& fault)
{
    fault_ = fault.replies && *fault.replies == 0 ? Fault{} : fault;
}

Fault FaultInjector::Take(uint8_t function)
{
    if (fault_.kind == FaultKind::None || (fault_.onlyFunction && *fault_.onlyFunction != function))
        return Fault{};
    const Fault taken = fault_;
    if (fault_.replies && --*fault_.replies == 0)
        Clear();
    return taken;
}

bool Refuses(const Fault& fault)
{
    return fault.kind == FaultKind::Exception || fault.kind == FaultKind::BadException;
}

LineReply Spoil(const Fault& fault, Frame reply)
{
    LineReply line{std::move(reply), std::chrono::milliseconds(0)};
    switch (fault.kind) {
    case FaultKind::Silent: line.bytes.clear(); break;
    case FaultKind::ShortReply: line.bytes.pop_back(); break;
    case FaultKind::BadCrc:
    case FaultKind::BadException: line.bytes.back() ^= FlippedCrcBit; break;
    case FaultKind::Delay: line.delay = std::chrono::milliseconds(fault.value); break;
    case FaultKind::Noise: line.bytes.insert(line.bytes.begin(), fault.value, NoiseByte); break;
    case FaultKind::WrongFunction:
        line.bytes = Resigned(std::move(line.bytes),
                              [&](Frame& f) { f[FunctionIndex] = static_cast<uint8_t>(fault.value); });
        break;
    case FaultKind::WrongByteCount:
        // Only a register read has a byte count; every other reply goes out as it is.
        if (IsReadReply(line.bytes))
            line.bytes = WithByteCount(std::move(line.bytes), fault.value);
        break;
    case FaultKind::None:
    case FaultKind::Exception: break;
    }
    return line;
}
