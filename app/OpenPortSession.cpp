#include "app/OpenPortSession.h"

#include "transport/ComPortName.h"

OpenPortSession::OpenPortSession(CModBusRtu& master, const PortSettings& settings, IMainView& view)
    : master_(master), opened_(master.OpenPort(settings.portNumber, settings.baudRate))
{
    if (!opened_)
        view.ReportOpenFailure(DescribeOpenFailure(settings, master.Port().LastError()));
}

OpenPortSession::~OpenPortSession()
{
    master_.Port().Close();
}

std::string DescribeOpenFailure(const PortSettings& settings, const std::string& portError)
{
    const int n = settings.portNumber;
    std::string text = "COM" + std::to_string(n) + " (" + ComPortDevicePath(n) + "): " + portError;
    if (portError.find("Permission denied") != std::string::npos)
        text += "\nhint: the user is not in the 'dialout' group: sudo usermod -aG dialout $USER,"
                " then log in again";
    else if (portError.find("No such file or directory") != std::string::npos)
        text += "\nhint: plug in the adapter, or set " + ComPortEnvironmentName(n) +
                " to the device path";
    else if (portError.find("Device or resource busy") != std::string::npos)
        text += "\nhint: another program holds the port; close it first";
    return text;
}
