#include "transport/ComPortName.h"

#include <cstdlib>

std::string ComName(int portNumber)
{
    return "COM" + std::to_string(portNumber);
}

std::string ComPortEnvironmentName(int portNumber)
{
    return "VEVOZI_COM" + std::to_string(portNumber);
}

PortName ComPortName(int comNumber)
{
    return PortName{comNumber, ComPortDevicePath(comNumber)};
}

std::string ComPortDevicePath(int portNumber)
{
    const char* configured = std::getenv(ComPortEnvironmentName(portNumber).c_str());
    if (configured != nullptr && *configured != '\0')
        return configured;
#ifdef _WIN32
    return ComName(portNumber);   // the system's own name (the port opens \\.\COMn)
#else
    return "/dev/ttyUSB" + std::to_string(portNumber - 1);
#endif
}
