#pragma once
// Sees every byte the port moves, exactly as the system calls moved it: what one Write sent,
// and each piece one read() took, as it took it. Called on the thread of the transfer, while it holds the
// port; an observer must not call back into the port.
#include <cstddef>
#include <cstdint>

class LineObserver {
public:
    virtual void Sent(const uint8_t* bytes, std::size_t count) = 0;
    virtual void Received(const uint8_t* bytes, std::size_t count) = 0;

protected:
    ~LineObserver() = default;
};
