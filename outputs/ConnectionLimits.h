#pragma once
// How much one client may take of a server of the reader's (BoundedHttpServer).
#include <chrono>
#include <cstddef>

struct ConnectionLimits {
    // From when a worker takes a connection to the answer's last byte. A scrape takes
    // milliseconds.
    std::chrono::milliseconds timeout{3000};
    // The request line and headers together (a GET has no body); a larger request is refused.
    std::size_t maxRequestBytes = 8192;
    // Connections served at once; more wait in turn, at most `timeout` each.
    std::size_t workers = 4;
    // Connections held at once, served and waiting; one more is closed unread at once, so that
    // a flood of clients cannot take the program's descriptors (the serial port needs one).
    std::size_t maxConnections = 32;
};
