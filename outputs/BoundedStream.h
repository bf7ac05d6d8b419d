#pragma once
// One HTTP connection as the HTTP library reads and writes it, with two bounds of its own that
// the library's socket stream lacks (its time-outs count from each read, and it buffers a header
// line of any length before it checks it):
// - one deadline for the whole connection: a client that sends its request a byte at a time,
//   or never reads the answer, is cut off when it passes;
// - a budget of bytes it may send: a request larger than that fails to read.
// Used on the one worker thread that serves the connection. The socket stays the caller's.
#include <httplib.h>

#include <chrono>
#include <cstddef>

class BoundedStream : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    BoundedStream(int fd, Clock::time_point deadline, std::size_t maxBytesIn);

    bool is_readable() const override;
    bool is_writable() const override;
    // Up to `size` bytes; 0 when the client closed, -1 after the deadline or the budget.
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return fd_; }

private:
    // Waits for `events` until the deadline; false when it passed first.
    bool WaitFor(short events) const;

    int fd_;
    Clock::time_point deadline_;
    std::size_t budget_;   // bytes the client may still send
    // The library reads a request a byte at a time: it gets them from here.
    char buffer_[4096];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};
