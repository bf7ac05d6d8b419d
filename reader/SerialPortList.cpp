/*
 * Formats a serial device as one line for the port listing: its path, the COMn ports that reach
 * it, its by-id name and its description.
 */
#include "reader/SerialPortList.h"

#include "transport/DeviceName.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string ComPortsText(const std::vector<int>& comPorts)
{
    if (comPorts.empty())
        return "no COMn";
    std::string text;
    // {1, 3} gives "COM1,COM3".
    for (int n : comPorts)
        text += (text.empty() ? "COM" : ",COM") + std::to_string(n);
    return text;
}

std::string FormatSerialDevice(const SerialDevice& device)
{
    // On Windows a COM port's path is its COM name: said once.
    const std::string comPorts = ComPortsText(device.comPorts);
    std::string line = PrintableDeviceName(device.path);
    if (comPorts != device.path)
        line += "  " + comPorts;
    if (!device.byId.empty())
        line += "  by-id " + PrintableDeviceName(fs::path(device.byId).filename().string());
    return line + "  " + PrintableDeviceName(device.description);
}
