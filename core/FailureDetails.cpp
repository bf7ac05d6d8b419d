/*
 * Words failures from the port's last recorded failure: an open failure is described by it alone,
 * while an exchange failure starts from its Modbus status text.
 */
#include "core/FailureDetails.h"

#include "transport/PortFailureText.h"

std::string OpenFailureDetails(const PortName& name, const CSerial& port)
{
    return DescribePortFailure(name, port.LastFailure());
}

std::string ExchangeStatusDetails(const PortName& name, const CSerial& port, const ExchangeResult& result)
{
    std::string text = ModbusStatusText(result);
    // Only a port failure adds the port's own reason and hint; any other status stands alone.
    if (result.error != ExchangeError::PortFailure)
        return text;
    const PortError failure = port.LastFailure();
    if (!failure.text.empty())
        text += " (" + failure.text + ")";
    const std::string hint = PortFailureHint(failure.kind, name);
    if (!hint.empty())
        text += "\n" + hint;
    return text;
}

std::string ExchangeFailureDetails(const PortName& name, const CSerial& port, const ExchangeResult& result)
{
    return PortLocation(name) + ": " + ExchangeStatusDetails(name, port, result);
}
