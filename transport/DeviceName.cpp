#include "transport/DeviceName.h"

#include <cstdio>

namespace {
constexpr unsigned char FirstPrintable = 0x20;
constexpr unsigned char Delete = 0x7F;
constexpr unsigned FirstC1 = 0x80;   // U+0080..U+009F are control characters too
constexpr unsigned LastC1 = 0x9F;
constexpr unsigned FirstSurrogate = 0xD800;   // UTF-16 halves, no characters of their own
constexpr unsigned LastSurrogate = 0xDFFF;
constexpr unsigned LastCodePoint = 0x10FFFF;
// The smallest code point that needs a sequence of 2, 3 and 4 bytes: anything below is an
// overlong form, which could smuggle a control character (C0 9B is ESC in disguise).
constexpr unsigned ShortestFor[] = {0, 0, 0x80, 0x800, 0x10000};

void AppendEscaped(std::string& out, unsigned char byte)
{
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    out += hex;
}

// The length of the UTF-8 sequence at `at` and its code point; 0 when the bytes are no UTF-8.
std::size_t Utf8Sequence(const std::string& s, std::size_t at, unsigned& codePoint)
{
    const unsigned char lead = static_cast<unsigned char>(s[at]);
    std::size_t length = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > s.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(s[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    const bool overlong = codePoint < ShortestFor[length];
    const bool surrogate = codePoint >= FirstSurrogate && codePoint <= LastSurrogate;
    if (overlong || surrogate || codePoint > LastCodePoint)
        return 0;
    return length;
}
} // namespace

std::string PrintableDeviceName(const std::string& path)
{
    std::string out;
    for (std::size_t i = 0; i < path.size();) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (c < 0x80) {
            if (c < FirstPrintable || c == Delete)
                AppendEscaped(out, c);
            else if (c == '\\')
                out += "\\\\";
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        unsigned codePoint = 0;
        const std::size_t length = Utf8Sequence(path, i, codePoint);
        if (length == 0 || (codePoint >= FirstC1 && codePoint <= LastC1)) {
            AppendEscaped(out, c);
            ++i;
            continue;
        }
        out.append(path, i, length);
        i += length;
    }
    return out;
}
