#pragma once
// The status every module operation returns, and its words for people. Callers treat any
// status but StatusOk as a failure; the words tell a log or a details box which one it was.
#include <cstddef>
#include <string>

namespace modbus {
constexpr int StatusOk = 0;
constexpr int StatusPortFailure = -1;       // the port failed a transfer, or is closed
constexpr int StatusShortReply = -2;        // no reply at all, or fewer bytes than the reply needs
constexpr int StatusCrcMismatch = -3;       // the bytes are all there but their CRC is wrong
constexpr int StatusUnexpectedReply = -4;   // a whole reply, but not an answer to this request
constexpr int MinExceptionCode = 1;         // 1..255: the module refused with this exception code
constexpr int MaxExceptionCode = 255;
} // namespace modbus

// A status as a short phrase, e.g. "no reply or reply too short", "module exception code 2".
std::string ModbusStatusText(int status);
// A reply's outcome as the frame trace and the bus monitor show it: "ok", "exception 2",
// "no reply" (nothing came), "short", "CRC", "unexpected reply", "port failure".
std::string ReplyOutcomeText(int status, std::size_t bytesReceived);
