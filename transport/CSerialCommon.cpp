// What the port's implementations share (transport/posix/CSerialPosix.cpp, transport/win32/CSerialWin32.cpp).
#include "transport/CSerial.h"

#include "transport/PortText.h"

std::string CSerial::LastError() const
{
    // Every access to lastFailure_ in this file takes errorMutex_, so the text is copied out whole
    // and never half-written by a failure recorded at the same moment.
    std::lock_guard<std::mutex> lock(errorMutex_);
    return lastFailure_.text;
}

PortError CSerial::LastFailure() const
{
    std::lock_guard<std::mutex> lock(errorMutex_);
    return lastFailure_;
}

void CSerial::SetFailure(PortError failure)
{
    std::lock_guard<std::mutex> lock(errorMutex_);
    lastFailure_ = std::move(failure);
}

void CSerial::SetShortTransferText(const char* verb, unsigned done, unsigned requested)
{
    // Kind None with errno 0: a short transfer leaves only its text, not a failure kind.
    SetFailure(PortError{PortErrorKind::None, 0, ShortTransferText(verb, done, requested)});
}
