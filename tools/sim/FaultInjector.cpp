#include "tools/sim/FaultInjector.h"

namespace {
constexpr uint8_t NoiseByte = 0x00;    // what a line glitch most often reads as
constexpr uint8_t FlippedCrcBit = 0x01;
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

LineReply Spoil(const Fault& fault, Frame reply)
{
    LineReply line{std::move(reply), std::chrono::milliseconds(0)};
    switch (fault.kind) {
    case FaultKind::Silent: line.bytes.clear(); break;
    case FaultKind::ShortReply: line.bytes.pop_back(); break;
    case FaultKind::BadCrc: line.bytes.back() ^= FlippedCrcBit; break;
    case FaultKind::Delay: line.delay = std::chrono::milliseconds(fault.value); break;
    case FaultKind::Noise: line.bytes.insert(line.bytes.begin(), fault.value, NoiseByte); break;
    case FaultKind::None:
    case FaultKind::Exception: break;
    }
    return line;
}
