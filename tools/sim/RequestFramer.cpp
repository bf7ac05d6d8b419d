/*
 * Cuts the host's byte stream into requests by reading the function byte: a known function fixes
 * the length outright or through its byte-count field, and any other function waits for silence.
 * Push adds one byte at a time and recomputes the expected length after each, so a frame is handed
 * out on its last byte and the next byte starts a fresh one.
 */
#include "tools/sim/RequestFramer.h"

#include "modbus/ModbusProtocol.h"

using namespace modbus;

namespace {
constexpr std::size_t NeedMoreBytes = 0;
// One past MaxFrameBytes, a length no frame can have, so it never matches a real expected length.
constexpr std::size_t EndsAtSilence = MaxFrameBytes + 1;

constexpr std::size_t ReadRequestBytes = 8;        // address fn start count CRC
constexpr std::size_t CalibrateRequestBytes = 6;   // address fn key CRC
constexpr std::size_t ResetRequestBytes = 4;       // address fn CRC
constexpr std::size_t InternalReadRequestBytes = 10;
constexpr std::size_t WriteByteCountIndex = 6;     // address fn start count | byte count
constexpr std::size_t InternalWriteByteCountIndex = 8;  // ... with the key before start

// Bytes up to and including the byte count, then the data, then the CRC.
std::size_t WriteRequestBytes(const Frame& head, std::size_t byteCountIndex)
{
    if (head.size() <= byteCountIndex)
        return NeedMoreBytes;
    // With a byte count of 4 at index 6 this gives 6 + 1 + 4 + 2 = 13 bytes; a byte count of 255
    // gives 264, which Push drops as noise.
    return byteCountIndex + 1 + head[byteCountIndex] + CrcBytes;
}

std::size_t RequestBytes(const Frame& head)
{
    if (head.size() < 2)
        return NeedMoreBytes;
    switch (head[1]) {
    case FnReadHolding:
    case FnReadInput: return ReadRequestBytes;
    case FnWriteMultiple: return WriteRequestBytes(head, WriteByteCountIndex);
    case FnCalibrate: return CalibrateRequestBytes;
    case FnResetEnergy: return ResetRequestBytes;
    case FnReadInternal: return InternalReadRequestBytes;
    case FnWriteInternal: return WriteRequestBytes(head, InternalWriteByteCountIndex);
    default: return EndsAtSilence;
    }
}
} // namespace

std::vector<Frame> RequestFramer::Push(const uint8_t* bytes, std::size_t count)
{
    std::vector<Frame> complete;
    for (std::size_t i = 0; i < count; ++i) {
        pending_.push_back(bytes[i]);
        const std::size_t expected = RequestBytes(pending_);
        // Checked first because EndsAtSilence is above MaxFrameBytes and would otherwise be
        // dropped by the next branch.
        if (expected == EndsAtSilence) {
            if (pending_.size() > MaxFrameBytes)
                pending_.clear();
        } else if (expected > MaxFrameBytes) {
            pending_.clear();
        } else if (pending_.size() == expected) {
            complete.push_back(std::move(pending_));
            pending_.clear();
        }
    }
    return complete;
}

std::optional<Frame> RequestFramer::Silence()
{
    Frame partial = std::move(pending_);
    pending_.clear();
    // A cut-short request of a known function, or a lone byte, is dropped here.
    if (RequestBytes(partial) == EndsAtSilence && partial.size() >= MinFrameBytes)
        return partial;
    return std::nullopt;
}
