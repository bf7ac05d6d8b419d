/*
 * Converts between UTF-8 and UTF-16 with two calls each: the first passes no buffer and returns
 * the length in code units, and the second fills a string of exactly that size.
 */
#include "platform/win32/WideText.h"

#include <windows.h>

std::wstring Utf16(const std::string& utf8)
{
    const int length = static_cast<int>(utf8.size());
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    // A failed length query returns 0, as does empty input; the result is then an empty string and
    // the second call is skipped.
    std::wstring text(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, text.data(), units);
    return text;
}

std::string Utf8(const std::wstring& utf16)
{
    const int length = static_cast<int>(utf16.size());
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, text.data(), bytes, nullptr, nullptr);
    return text;
}
