#include "transport/PortFailureText.h"

#include "transport/ComPortName.h"
#include "transport/DeviceName.h"

std::string PortLocation(int portNumber)
{
    return "COM" + std::to_string(portNumber) + " (" + PrintableDeviceName(ComPortDevicePath(portNumber)) + ")";
}

std::string PortFailureHint(PortErrorKind kind, int portNumber)
{
    switch (kind) {
    case PortErrorKind::Permission:
        return "hint: the user is not in the 'dialout' group: sudo usermod -aG dialout $USER, then log in again";
    case PortErrorKind::NotFound:
        return "hint: plug in the adapter, or set " + ComPortEnvironmentName(portNumber) + " to the device path";
    case PortErrorKind::Busy:
        return "hint: another program holds the port; close it first";
    case PortErrorKind::NotSerialPort:
        return "hint: the device is no serial port; set " + ComPortEnvironmentName(portNumber) +
               " to the adapter's device";
    case PortErrorKind::HungUp:
        return "hint: the adapter went away; check that it is plugged in";
    case PortErrorKind::Io:
        return "hint: the adapter failed a transfer; check it and its cable";
    case PortErrorKind::None:
    case PortErrorKind::Other:
        break;
    }
    return {};
}

std::string DescribePortFailure(int portNumber, const PortError& failure)
{
    std::string text = PortLocation(portNumber) + ": " + failure.text;
    const std::string hint = PortFailureHint(failure.kind, portNumber);
    if (!hint.empty())
        text += "\n" + hint;
    return text;
}
