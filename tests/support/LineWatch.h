#pragma once
// A terminal line's settings as the kernel keeps them, seen through a descriptor of the test's
// own. Opened before the program under test takes the line (whose exclusive mode keeps later
// opens out, root's aside), it reads them while that program holds the line and after it let go.
#include "platform/UniqueFd.h"

#include <algorithm>
#include <fcntl.h>
#include <iterator>
#include <ostream>
#include <string>
#include <termios.h>

class LineWatch {
public:
    explicit LineWatch(const std::string& device)
        : fd_(::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
    }

    bool Valid() const { return fd_.Valid(); }
    int Fd() const { return fd_.Get(); }
    // All zero when the line cannot be read.
    termios Settings() const
    {
        termios tio{};
        if (::tcgetattr(fd_.Get(), &tio) != 0)
            tio = termios{};
        return tio;
    }
    // B0 when the line cannot be read or its input and output speeds differ.
    speed_t Speed() const
    {
        const termios tio = Settings();
        return ::cfgetispeed(&tio) == ::cfgetospeed(&tio) ? ::cfgetospeed(&tio) : B0;
    }

private:
    UniqueFd fd_;
};

// Every setting a program can change: the modes, the control characters and the speeds.
inline bool SameLineSettings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc)) &&
           ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

// Settings unlike any the port makes, so that a line left changed shows: canonical mode with
// echo, 7 bits, even parity, two stop bits, XON/XOFF, at 1200 baud.
inline termios TerminalSettings(termios tio)
{
    tio.c_iflag |= ICRNL | IXON;
    tio.c_oflag |= OPOST | ONLCR;
    tio.c_lflag |= ICANON | ECHO | ISIG;
    tio.c_cflag = (tio.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CREAD;
    tio.c_cc[VMIN] = 1;
    ::cfsetispeed(&tio, B1200);
    ::cfsetospeed(&tio, B1200);
    return tio;
}
