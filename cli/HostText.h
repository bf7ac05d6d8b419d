#pragma once
// What a host may look like where a tool takes one on its command line (a broker's URL, a
// listen address): checked before any name lookup, so that a typing error gets its own message.
#include <cctype>
#include <string>

inline bool AllDigits(const std::string& text)
{
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return !text.empty();
}

// A host name or an IPv4 address: letters, digits, dots, hyphens and underscores.
inline bool IsHostName(const std::string& host)
{
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            return false;
    return !host.empty();
}

// An IPv6 address as written between brackets: hex digits and colons (dots for an IPv4 tail).
inline bool IsIpv6Text(const std::string& host)
{
    for (char c : host)
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
            return false;
    return host.find(':') != std::string::npos;
}
