#pragma once
// The speed a terminal line was last set to, as the kernel keeps it: a line that a simulator
// holds open keeps its settings after the program under test has closed its descriptor.
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

// B0 when the line cannot be read or its input and output speeds differ.
inline speed_t LineSpeed(const std::string& device)
{
    const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio{};
    const bool read = fd >= 0 && ::tcgetattr(fd, &tio) == 0;
    if (fd >= 0)
        ::close(fd);
    return read && ::cfgetispeed(&tio) == ::cfgetospeed(&tio) ? ::cfgetospeed(&tio) : B0;
}
