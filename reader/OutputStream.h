#pragma once
// Text written to a descriptor (stdout, stderr) a row at a time, through platform/WholeWrite:
// each row goes out whole in one write where the system allows; a row that failed half-way
// through a regular file is taken back when it certainly is the file's last bytes, and said
// to stay otherwise. A closed pipe is told apart from a failure: the first ends a run quietly,
// the second with a message. A stop asked for while the output takes nothing (a pipe nobody
// reads) ends the write at once. SIGPIPE must be ignored (else a closed pipe kills the process
// before the write returns EPIPE).
#include "platform/AppendPoint.h"
#include "reader/ReadingSink.h"

#include <string>

class OutputStream {
public:
    // The descriptor stays the caller's; `name` says which output it is in a message
    // ("standard output"); `stopFd` becomes readable once a stop is asked for (-1: none).
    OutputStream(int fd, std::string name, int stopFd = -1) : fd_(fd), stopFd_(stopFd), name_(std::move(name)) {}

    // Blocks until the row is written, the reader went away, the output failed or a stop
    // came while the output would not take the row.
    SinkResult Write(const std::string& row);

    // What the first row follows: a file appended to may hold lines already.
    AppendPoint Start() const { return AppendPointOf(fd_); }

private:
    int fd_;
    int stopFd_;
    std::string name_;
};
