#pragma once
// Modbus RTU master for the energy-meter module. One request written whole, one reply read
// by its expected length, checked by length and CRC. Every operation returns a status:
//   0 success, -1 port failure, -2 reply missing or short, -3 CRC mismatch,
//   1..255 the module's exception code.
// A read operation changes the caller's block only on status 0.
#include "modbus/ModuleBlocks.h"
#include "transport/CSerial.h"

#include <cstdint>
#include <string>

namespace modbus {
constexpr int StatusOk = 0;
constexpr int StatusPortFailure = -1;
constexpr int StatusShortReply = -2;
constexpr int StatusCrcMismatch = -3;
constexpr int CalibratePauseMs = 3000;   // the module calibrates before it answers
constexpr std::size_t FrameBufferBytes = 49; // longest reply: 22 internal registers
}

class CModBusRtu {
public:
    CModBusRtu() = default;
    virtual ~CModBusRtu();
    CModBusRtu(const CModBusRtu&) = delete;
    CModBusRtu& operator=(const CModBusRtu&) = delete;

    bool OpenPort(uint8_t portNumber, uint16_t baudRate);

    int ReadMeasurement(MeasurementRecord& record);
    int ReadParameters(ParameterBlock& block);
    int ReadInternalParameters(InternalBlock& block);
    int WriteParameters(const ParameterPayload& payload);
    int WriteInternalParameters(const InternalPayload& payload);
    int Calibrate();
    int ResetEnergy();

    // Reads one reply of expectedLength bytes into buffer (which holds at least that many).
    // count receives what the body read delivered; it is left alone on an exception or
    // a failed read.
    int ReceiveReply(uint8_t* buffer, uint8_t expectedLength, uint8_t& count);

    CSerial& Port() { return port_; }

private:
    using Frame = std::array<uint8_t, modbus::FrameBufferBytes>;
    bool SendRequest(Frame& frame, uint8_t lengthBeforeCrc);
    int ReadRegisters(uint8_t function, bool keyed, uint16_t registerCount, uint8_t* block,
                      std::size_t blockBytes);
    int WriteRegisters(uint8_t function, bool keyed, uint16_t start, uint16_t registerCount,
                       const uint8_t* payload, std::size_t payloadBytes);
    int Command(uint8_t function, bool keyed, int pauseMs);

    CSerial port_;
};

// Readable words for a status, for logs and the command-line reader.
std::string ModbusStatusText(int status);
