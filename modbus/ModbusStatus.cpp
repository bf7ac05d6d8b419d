/*
 * Gives the integer statuses of ModbusStatus.h the same words that the error-kind functions give;
 * any value not named falls to the default, which prints it as an exception code.
 */
#include "modbus/ModbusStatus.h"

using namespace modbus;

std::string ModbusStatusText(int status)
{
    switch (status) {
    case StatusOk: return "success";
    case StatusPortFailure: return "port failure";
    case StatusShortReply: return "no reply or reply too short";
    case StatusCrcMismatch: return "CRC mismatch";
    case StatusUnexpectedReply: return "unexpected reply";
    default: return "module exception code " + std::to_string(status);
    }
}

std::string ReplyOutcomeText(int status, std::size_t bytesReceived)
{
    switch (status) {
    case StatusOk: return "ok";
    case StatusPortFailure: return "port failure";
    // The status alone can't tell no reply from a short one, so the received byte count decides.
    case StatusShortReply: return bytesReceived == 0 ? "no reply" : "short";
    case StatusCrcMismatch: return "CRC";
    case StatusUnexpectedReply: return "unexpected reply";
    default: return "exception " + std::to_string(status);
    }
}
