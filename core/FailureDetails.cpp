#include "core/FailureDetails.h"

#include "modbus/ModbusStatus.h"
#include "transport/PortFailureText.h"

std::string OpenFailureDetails(uint8_t portNumber, const CSerial& port)
{
    return DescribePortFailure(portNumber, port.LastFailure());
}

std::string ExchangeStatusDetails(uint8_t portNumber, const CSerial& port, int status)
{
    std::string text = ModbusStatusText(status);
    if (status != modbus::StatusPortFailure)
        return text;
    const PortError failure = port.LastFailure();
    if (!failure.text.empty())
        text += " (" + failure.text + ")";
    const std::string hint = PortFailureHint(failure.kind, portNumber);
    if (!hint.empty())
        text += "\n" + hint;
    return text;
}

std::string ExchangeFailureDetails(uint8_t portNumber, const CSerial& port, int status)
{
    return PortLocation(portNumber) + ": " + ExchangeStatusDetails(portNumber, port, status);
}
