#pragma once
// How much one client may take of a server of the reader's (BoundedHttpServer).
#include <chrono>
#include <cstddef>

struct ConnectionLimits {
    // From a connection's first byte to the answer's last. A scrape takes milliseconds.
    std::chrono::milliseconds timeout{3000};
    // The request line and headers together (a GET has no body); a larger request is refused.
    std::size_t maxRequestBytes = 8192;
    // Connections served at once; more wait in turn, at most `timeout` each.
    std::size_t workers = 4;
};
