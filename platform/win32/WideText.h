#pragma once
// Text between the program (UTF-8 throughout) and the wide-character Win32 calls (UTF-16).
// Bytes that are no UTF-8 become U+FFFD, and unpaired UTF-16 halves do too.
#include <string>

std::wstring Utf16(const std::string& utf8);
std::string Utf8(const std::wstring& utf16);
