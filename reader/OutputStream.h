#pragma once
// Text written to a descriptor (stdout) a row at a time: each row goes out whole in one write
// where the system allows, and a row that failed half-way through a regular file is cut off
// again, so that the file ends with whole rows. A closed pipe is told apart from a failure:
// the first ends a run quietly, the second with a message. SIGPIPE must be ignored (else a
// closed pipe kills the process before the write returns EPIPE).
#include "reader/ReadingSink.h"

#include <string>

class OutputStream {
public:
    // The descriptor stays the caller's; `name` says which output it is in a message
    // ("standard output").
    OutputStream(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

    // Blocks until the row is written, the reader went away or the output failed.
    SinkResult Write(const std::string& row);

private:
    SinkResult Failed(int errnoValue) const;
    int fd_;
    std::string name_;
};
