/*
 * Maps system error codes to the port's failure kinds and to text. Transfer failures treat codes
 * for a lost device as a hang-up before falling back to the general mapping. The text is the
 * system message on one line, or the number when there is none.
 */
#include "transport/win32/Win32Error.h"

#include "platform/win32/WideText.h"

#include <windows.h>

PortErrorKind PortErrorKindOfWin32(unsigned long code)
{
    switch (code) {
    case ERROR_SUCCESS: return PortErrorKind::None;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED: return PortErrorKind::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY: return PortErrorKind::Busy;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED: return PortErrorKind::NotSerialPort;
    case ERROR_GEN_FAILURE:
    case ERROR_CRC:
    case ERROR_IO_DEVICE: return PortErrorKind::Io;
    default: return PortErrorKind::Other;
    }
}

PortErrorKind TransferFailureKindOfWin32(unsigned long code)
{
    switch (code) {
    // ERROR_ACCESS_DENIED is Busy from PortErrorKindOfWin32 at open, but during a transfer it is
    // taken as the device gone, like the other codes here.
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_COMMAND:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_BROKEN_PIPE:
    case ERROR_NOT_READY: return PortErrorKind::HungUp;
    default: return PortErrorKindOfWin32(code);
    }
}

std::string Win32ErrorMessage(unsigned long code)
{
    wchar_t* message = nullptr;
    // Inserts are ignored: the few messages with %1 would otherwise not be formatted at all.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    // The length counts characters without the terminator, so the text is built from exactly that
    // many; a failed lookup returns 0 and gives empty text.
    std::string text = length > 0 ? Utf8(std::wstring(message, length)) : std::string();
    ::LocalFree(message);
    // System messages end with "\r\n"; the port's texts are single lines.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    // An empty or all-whitespace message falls back to the number, so code 1234 gives "Unknown
    // error 1234".
    return text.empty() ? "Unknown error " + std::to_string(code) : text;
}
