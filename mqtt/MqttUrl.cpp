/*
 * Turns the --mqtt text into host, port and TLS flag, and formats a parsed URL back for messages.
 * The scheme decides TLS and the default port. One trailing slash is dropped, and any path, user
 * part, query or fragment is refused. A bracketed host must be an IPv6 address; any other host is
 * split at its first colon and must be a host name. Every failure returns through Refused with a
 * message quoting the text.
 */
#include "mqtt/MqttUrl.h"

#include "cli/HostText.h"
#include "cli/QuotedArgument.h"

namespace {
constexpr const char* Scheme = "mqtt://";
constexpr const char* TlsScheme = "mqtts://";
constexpr unsigned long MaxPort = 65535;
constexpr std::size_t MaxPortDigits = 5;

// The url is left default-constructed, so callers must look at error before using it.
ParsedMqttUrl Refused(const std::string& why)
{
    return ParsedMqttUrl{{}, why};
}

// "1883" into `port`: decimal, as every number on the command line.
std::string ParsePort(const std::string& text, uint16_t& port)
{
    // Leading zeros are not counted: "0001883" has 4 significant digits and passes. "000" has none
    // and is refused below as 0.
    const std::size_t significant = text.find_first_not_of('0');
    const std::size_t digits = significant == std::string::npos ? 0 : text.size() - significant;
    // The digit limit comes before stoul, so a long run like "99999999999999999999" is refused
    // here rather than overflowing in the conversion.
    if (!AllDigits(text) || digits > MaxPortDigits)
        return "port " + QuotedArgument(text) + " is no number from 1 to 65535";
    const unsigned long n = std::stoul(text);
    if (n == 0 || n > MaxPort)
        return "port " + QuotedArgument(text) + " is no number from 1 to 65535";
    port = static_cast<uint16_t>(n);
    return {};
}
} // namespace

ParsedMqttUrl ParseMqttUrl(const std::string& text)
{
    ParsedMqttUrl parsed;
    parsed.url.tls = text.compare(0, std::string(TlsScheme).size(), TlsScheme) == 0;
    const std::string scheme = parsed.url.tls ? TlsScheme : Scheme;
    if (text.compare(0, scheme.size(), scheme) != 0)
        return Refused(QuotedArgument(text) + " is no broker URL: give mqtt://host[:port] or mqtts://host[:port]");
    parsed.url.port = parsed.url.tls ? DefaultMqttTlsPort : DefaultMqttPort;
    std::string rest = text.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    if (rest.find_first_of("/@?#") != std::string::npos)
        return Refused(QuotedArgument(text) + ": only a host and a port may follow " + scheme);

    std::string portText;
    if (!rest.empty() && rest[0] == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos)
            return Refused(QuotedArgument(text) + ": the IPv6 address has no closing ]");
        // "[::1]:1883" gives host "::1" and after ":1883".
        parsed.url.host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty() && after[0] != ':')
            return Refused(QuotedArgument(text) + ": only :port may follow the IPv6 address");
        if (!IsIpv6Text(parsed.url.host))
            return Refused(QuotedArgument(text) + ": " + QuotedArgument(parsed.url.host) + " is no IPv6 address");
        if (!after.empty())
            portText = after.substr(1);
        // "[::1]:" leaves after as ":" with nothing behind it.
        if (!after.empty() && portText.empty())
            return Refused(QuotedArgument(text) + ": the port is missing after :");
    } else {
        // An unbracketed "::1" gives an empty host and is refused as naming none. "a:b:c" gives
        // host "a" and port text "b:c", which ParsePort refuses.
        const std::size_t colon = rest.find(':');
        parsed.url.host = rest.substr(0, colon);
        if (colon != std::string::npos) {
            portText = rest.substr(colon + 1);
            if (portText.empty())
                return Refused(QuotedArgument(text) + ": the port is missing after :");
        }
        if (parsed.url.host.empty())
            return Refused(QuotedArgument(text) + " names no host");
        if (!IsHostName(parsed.url.host))
            return Refused(QuotedArgument(text) + ": " + QuotedArgument(parsed.url.host) + " is no host name");
    }
    // With no port text, the scheme's default port set above stays.
    if (!portText.empty()) {
        const std::string portError = ParsePort(portText, parsed.url.port);
        if (!portError.empty())
            return Refused(QuotedArgument(text) + ": " + portError);
    }
    return parsed;
}

std::string FormatMqttUrl(const MqttUrl& url)
{
    const bool ipv6 = url.host.find(':') != std::string::npos;
    const std::string host = ipv6 ? "[" + url.host + "]" : url.host;
    return (url.tls ? TlsScheme : Scheme) + host + ":" + std::to_string(url.port);
}
