/*
 * Turns the text of --listen into a ListenAddress or an error message, and a ListenAddress back
 * into text. The first character and the colons choose the form: a leading bracket means an IPv6
 * host, one colon splits host from port, and no colon leaves the default host. All three forms end
 * in the same port check.
 */
#include "outputs/ListenAddress.h"

#include "cli/ArgumentNumber.h"
#include "cli/HostText.h"
#include "cli/QuotedArgument.h"

namespace {
constexpr unsigned long MaxPort = 65535;

ParsedListenAddress Refused(const std::string& text, const std::string& why)
{
    return ParsedListenAddress{{}, QuotedArgument(text) + ": " + why};
}

// "[::1]:9100" into its host and port text; false when the brackets are not closed or
// something other than :PORT follows them.
bool SplitBracketed(const std::string& text, std::string& host, std::string& port)
{
    // For "[::1]:9100" close is 4 and "]:" follows, so host is "::1" and port "9100"; "[::1]"
    // alone fails the compare, as only "]" is left there.
    const std::size_t close = text.find(']');
    if (close == std::string::npos || text.compare(close, 2, "]:") != 0)
        return false;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
    return true;
}
} // namespace

ParsedListenAddress ParseListenAddress(const std::string& text)
{
    ParsedListenAddress parsed;
    std::string portText = text;
    if (!text.empty() && text[0] == '[') {
        if (!SplitBracketed(text, parsed.address.host, portText))
            return Refused(text, "give [IPv6 address]:PORT, e.g. [::1]:9100");
        if (!IsIpv6Text(parsed.address.host))
            return Refused(text, QuotedArgument(parsed.address.host) + " is no IPv6 address");
    } else if (const std::size_t colon = text.find(':'); colon != std::string::npos) {
        // A second colon means an IPv6 address without brackets, such as "::1:9100", where host
        // and port cannot be told apart.
        if (text.find(':', colon + 1) != std::string::npos)
            return Refused(text, "an IPv6 address goes in brackets, e.g. [::1]:9100");
        if (colon == 0)
            return Refused(text, "name the address: 0.0.0.0:PORT for every interface, 127.0.0.1:PORT or "
                                 "PORT for this machine only");
        parsed.address.host = text.substr(0, colon);
        portText = text.substr(colon + 1);
        if (!IsHostName(parsed.address.host))
            return Refused(text, QuotedArgument(parsed.address.host) + " is no address or host name");
    }
    // Decimal, as every number on the command line.
    if (!AllDigits(portText) || !ParseArgumentInto(portText, 1, MaxPort, parsed.address.port))
        return Refused(text, "the port is no number from 1 to 65535");
    return parsed;
}

std::string FormatListenAddress(const ListenAddress& address)
{
    // Only an IPv6 host can hold a colon here, so that colon alone decides the brackets: host ::1
    // with port 9100 gives "[::1]:9100".
    const bool ipv6 = address.host.find(':') != std::string::npos;
    return (ipv6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}
