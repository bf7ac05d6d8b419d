#pragma once
// Where a server of the reader's listens, as given to --listen: "PORT" (on 127.0.0.1: this
// machine only), "ADDR:PORT" with an IPv4 address or a host name ("0.0.0.0:9100" for every
// interface), or "[ADDR]:PORT" with an IPv6 address ("[::1]:9100", "[::]:9100").
#include <cstdint>
#include <string>

struct ListenAddress {
    std::string host = "127.0.0.1";
    uint16_t port = 0;   // 0: one the system chooses (tests); never from the command line
};

struct ParsedListenAddress {
    ListenAddress address;
    std::string error;   // what is wrong with the text; empty when it is a good address
};

ParsedListenAddress ParseListenAddress(const std::string& text);
// "127.0.0.1:9100", IPv6 hosts in brackets again: for messages.
std::string FormatListenAddress(const ListenAddress& address);
