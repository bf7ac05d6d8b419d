#pragma once
// A listening TCP socket on a ListenAddress, made here rather than by the HTTP library so that a
// failure keeps its errno and becomes a kind the program can act on, translated once.
#include "outputs/ListenAddress.h"
#include "platform/UniqueFd.h"

#include <cstdint>
#include <string>

enum class ListenErrorKind {
    None,
    BadAddress,    // the host does not resolve, or is no address of this machine
    AddressInUse,  // another program (or another reader) listens on that port
    Permission,    // a port below 1024 without the right to it
    Other,         // anything else (out of descriptors ...)
};

struct ListenError {
    ListenErrorKind kind = ListenErrorKind::None;
    int errnoValue = 0;
    std::string text;   // "cannot listen on 127.0.0.1:9100: Address already in use ..."
};

struct ListenSocket {
    UniqueFd fd;        // valid when listening
    uint16_t port = 0;  // the port listened on (the one the system chose for port 0)
    ListenError error;
};

// The error for a socket call that failed with `errnoValue`, its kind and text.
ListenError ListenFailure(const ListenAddress& address, int errnoValue);

// Name lookups happen here, at start, never while serving. SO_REUSEADDR, so that a reader
// restarted at once gets its port back while the old connections linger.
ListenSocket OpenListenSocket(const ListenAddress& address, int backlog);
