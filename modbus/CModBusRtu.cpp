#include "modbus/CModBusRtu.h"

#include "modbus/Crc16.h"
#include "modbus/ModbusProtocol.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

using namespace modbus;

namespace {
constexpr uint8_t HeaderBytes = 2;     // address and function code
constexpr uint8_t CrcBytes = 2;
constexpr std::size_t ByteCountIndex = 2;
constexpr std::size_t DataIndex = 3;

uint8_t HighByte(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
uint8_t LowByte(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }
} // namespace

CModBusRtu::~CModBusRtu()
{
    port_.Close();
}

bool CModBusRtu::OpenPort(uint8_t portNumber, uint16_t baudRate)
{
    port_.SetPortNumber(portNumber);
    port_.SetBaudRate(baudRate);
    return port_.Open();
}

bool CModBusRtu::SendRequest(Frame& frame, uint8_t lengthBeforeCrc)
{
    const uint16_t crc = Crc16(lengthBeforeCrc, frame.data());
    frame[lengthBeforeCrc] = HighByte(crc);
    frame[lengthBeforeCrc + 1] = LowByte(crc);
    // A reply that came after its own time-out must not pass for the answer to this request.
    port_.PurgeInput();
    return port_.Write(lengthBeforeCrc + CrcBytes, frame.data());
}

int CModBusRtu::ReceiveReply(uint8_t* buffer, uint8_t expectedLength, uint8_t& count)
{
    unsigned got = 0;
    // Step 1: address and function code. Bytes that do not arrive keep what the buffer held.
    if (!port_.Read(HeaderBytes, buffer, got))
        return StatusPortFailure;

    // Step 2: exception reply: code and CRC follow; only the code is looked at.
    if (buffer[1] > ExceptionFlag) {
        if (!port_.Read(ExceptionTailLength, buffer + HeaderBytes, got))
            return StatusPortFailure;
        // Without its code byte, or with a code of 0, the frame is no exception reply at all;
        // reporting it as the code would pass a broken reply off as success.
        if (got == 0)
            return StatusShortReply;
        if (buffer[HeaderBytes] == 0)
            return StatusCrcMismatch;
        return buffer[HeaderBytes];
    }

    // Step 3: the rest of the frame, by its expected length.
    const unsigned bodyBytes = expectedLength - HeaderBytes;
    if (!port_.Read(bodyBytes, buffer + HeaderBytes, got))
        return StatusPortFailure;
    count = static_cast<uint8_t>(got);
    if (got != bodyBytes)
        return StatusShortReply;

    // Step 4: the CRC over everything before it.
    const uint8_t crcAt = expectedLength - CrcBytes;
    const uint16_t crc = Crc16(crcAt, buffer);
    if (buffer[crcAt] != HighByte(crc) || buffer[crcAt + 1] != LowByte(crc))
        return StatusCrcMismatch;
    return StatusOk;
}

int CModBusRtu::ReadRegisters(uint8_t function, bool keyed, uint16_t registerCount, uint8_t* block,
                              std::size_t blockBytes)
{
    Frame frame{};
    uint8_t n = 0;
    frame[n++] = RequestAddress;
    frame[n++] = function;
    if (keyed) {
        frame[n++] = AccessKeyHigh;
        frame[n++] = AccessKeyLow;
    }
    frame[n++] = 0;  // start register 0
    frame[n++] = 0;
    frame[n++] = HighByte(registerCount);
    frame[n++] = LowByte(registerCount);
    if (!SendRequest(frame, n))
        return StatusPortFailure;

    uint8_t count = 0;
    const int status = ReceiveReply(frame.data(), ReadReplyLength(registerCount), count);
    if (status == StatusOk) {
        const std::size_t bytes = std::min<std::size_t>(frame[ByteCountIndex], blockBytes);
        std::memcpy(block, frame.data() + DataIndex, bytes);
    }
    return status;
}

int CModBusRtu::WriteRegisters(uint8_t function, bool keyed, uint16_t start, uint16_t registerCount,
                               const uint8_t* payload, std::size_t payloadBytes)
{
    Frame frame{};
    uint8_t n = 0;
    frame[n++] = RequestAddress;
    frame[n++] = function;
    if (keyed) {
        frame[n++] = AccessKeyHigh;
        frame[n++] = AccessKeyLow;
    }
    frame[n++] = HighByte(start);
    frame[n++] = LowByte(start);
    frame[n++] = HighByte(registerCount);
    frame[n++] = LowByte(registerCount);
    frame[n++] = static_cast<uint8_t>(payloadBytes);
    std::memcpy(frame.data() + n, payload, payloadBytes);
    n = static_cast<uint8_t>(n + payloadBytes);
    if (!SendRequest(frame, n))
        return StatusPortFailure;
    uint8_t count = 0;
    return ReceiveReply(frame.data(), WriteReplyLength, count);
}

int CModBusRtu::Command(uint8_t function, bool keyed, int pauseMs)
{
    Frame frame{};
    uint8_t n = 0;
    frame[n++] = RequestAddress;
    frame[n++] = function;
    if (keyed) {
        frame[n++] = AccessKeyHigh;
        frame[n++] = AccessKeyLow;
    }
    const uint8_t replyLength = n + CrcBytes;   // the module echoes the command
    const bool sent = SendRequest(frame, n);
    if (pauseMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    if (!sent)
        return StatusPortFailure;
    uint8_t count = 0;
    return ReceiveReply(frame.data(), replyLength, count);
}

int CModBusRtu::ReadMeasurement(MeasurementRecord& record)
{
    return ReadRegisters(FnReadInput, false, MeasurementRegisterCount, record.data(), record.size());
}

int CModBusRtu::ReadParameters(ParameterBlock& block)
{
    return ReadRegisters(FnReadHolding, false, ParameterRegisterCount, block.data(), block.size());
}

int CModBusRtu::ReadInternalParameters(InternalBlock& block)
{
    return ReadRegisters(FnReadInternal, true, InternalRegisterCount, block.data(), block.size());
}

int CModBusRtu::WriteParameters(const ParameterPayload& payload)
{
    return WriteRegisters(FnWriteMultiple, false, 0, ParameterWriteCount, payload.data(),
                          payload.size());
}

int CModBusRtu::WriteInternalParameters(const InternalPayload& payload)
{
    return WriteRegisters(FnWriteInternal, true, InternalWriteStart, InternalWriteCount,
                          payload.data(), payload.size());
}

int CModBusRtu::Calibrate()
{
    return Command(FnCalibrate, true, CalibratePauseMs);
}

int CModBusRtu::ResetEnergy()
{
    return Command(FnResetEnergy, false, 0);
}

std::string ModbusStatusText(int status)
{
    switch (status) {
    case StatusOk: return "success";
    case StatusPortFailure: return "port failure";
    case StatusShortReply: return "no reply or reply too short";
    case StatusCrcMismatch: return "CRC mismatch";
    default: return "module exception code " + std::to_string(status);
    }
}
