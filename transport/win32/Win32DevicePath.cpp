/*
 * Turns a device name into the UTF-16 path handed to CreateFileW, prefixing only bare COM names.
 */
#include "transport/win32/Win32DevicePath.h"

#include "platform/win32/WideText.h"

#include <windows.h>

#include <algorithm>
#include <cctype>

namespace {
bool IsComName(const std::string& device)
{
    auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    // At least one digit must follow, so "COM" and "COM1a" pass unchanged while "com12" gets the
    // prefix.
    return device.size() > 3 && _strnicmp(device.c_str(), "COM", 3) == 0 &&
           std::all_of(device.begin() + 3, device.end(), isDigit);
}
} // namespace

std::wstring Win32DevicePath(const std::string& device)
{
    return Utf16(IsComName(device) ? "\\\\.\\" + device : device);
}
