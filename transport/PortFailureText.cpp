/*
 * Words a port failure for a person: the COM location with the escaped device path, then the
 * system's text. A hint is added when the failure's kind has one. DescribePortFailure joins the
 * parts, and PortLocation and PortFailureHint also stand alone.
 */
#include "transport/PortFailureText.h"

#include "transport/ComPortName.h"
#include "transport/DeviceName.h"

std::string PortLocation(const PortName& port)
{
    const std::string com = ComName(port.comNumber);
    // On Windows COM<n> is its own device name: said once.
    if (port.devicePath == com)
        return com;
    return com + " (" + PrintableDeviceName(port.devicePath) + ")";
}

std::string PortFailureHint(PortErrorKind kind, const PortName& port)
{
    switch (kind) {
    case PortErrorKind::Permission:
        return "hint: the user is not in the 'dialout' group: sudo usermod -aG dialout $USER, then log in again";
    case PortErrorKind::NotFound:
        // Names the variable for this very port, e.g. VEVOZI_COM3 for COM3.
        return "hint: plug in the adapter, or set " + ComPortEnvironmentName(port.comNumber) + " to the device path";
    case PortErrorKind::Busy:
        return "hint: another program holds the port; close it first";
    case PortErrorKind::NotSerialPort:
        return "hint: the device is no serial port; set " + ComPortEnvironmentName(port.comNumber) +
               " to the adapter's device";
    case PortErrorKind::HungUp:
        return "hint: the adapter went away; check that it is plugged in";
    case PortErrorKind::LineGone:
        return "hint: the line behind the name is gone; start the simulator again, or set " +
               ComPortEnvironmentName(port.comNumber) + " to the device path";
    case PortErrorKind::Io:
        return "hint: the adapter failed a transfer; check it and its cable";
    case PortErrorKind::None:
    case PortErrorKind::Other:
        break;
    }
    // None and Other end here with an empty string, which DescribePortFailure takes as no hint
    // line.
    return {};
}

std::string DescribePortFailure(const PortName& port, const PortError& failure)
{
    std::string text = PortLocation(port) + ": " + failure.text;
    const std::string hint = PortFailureHint(failure.kind, port);
    if (!hint.empty())
        text += "\n" + hint;
    return text;
}
