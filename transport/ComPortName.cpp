/*
 * Turns a COM number into the device path it leads to, and a COM name back into its number. A
 * non-empty environment variable named after the number wins; otherwise the platform's default
 * path is used. ComNumberOf accepts only strict "COM<digits>" names.
 */
#include "transport/ComPortName.h"

#include <cctype>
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
    // COM1 gives /dev/ttyUSB0 and COM3 gives /dev/ttyUSB2.
    return "/dev/ttyUSB" + std::to_string(portNumber - 1);
#endif
}

int ComNumberOf(const std::string& name)
{
    constexpr std::size_t PrefixLength = 3;   // "COM", in any case
    constexpr unsigned long MaxComNumber = 255;
    // Three to six characters means "COM" plus one to three digits, so n stays at most 999 while
    // summing. "COM" alone and "COM1000" give 0.
    if (name.size() <= PrefixLength || name.size() > PrefixLength + 3)
        return 0;
    for (std::size_t i = 0; i < PrefixLength; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i])
            return 0;
    unsigned long n = 0;
    for (std::size_t i = PrefixLength; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        n = n * 10 + static_cast<unsigned long>(name[i] - '0');
    }
    // COM0 and COM256 give 0, as does any name with a non-digit after the prefix.
    return n >= 1 && n <= MaxComNumber ? static_cast<int>(n) : 0;
}
