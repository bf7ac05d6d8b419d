#pragma once
// A pipe nobody reads, already full: a program given its write end as stdout or stderr blocks
// on its first write, as behind `| sleep 120`. Our read end stays open, so that the program
// sees a full pipe rather than a closed one.
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>

class BlockedPipe {
public:
    BlockedPipe()
    {
        int fds[2] = {-1, -1};
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        read_ = UniqueFd(fds[0]);
        write_ = UniqueFd(fds[1]);
        (void)::fcntl(fds[1], F_SETPIPE_SZ, 4096);   // the smallest a pipe can be: one page
        const std::string page(4096, 'x');
        while (::write(fds[1], page.data(), page.size()) > 0) {
        }
        // The program's end blocks, as a pipe a shell makes does.
        full_ = ::fcntl(fds[1], F_SETFL, 0) == 0;
    }

    bool Full() const { return full_; }
    // The end to hand to the program.
    int WriteEnd() const { return write_.Get(); }

private:
    UniqueFd read_;
    UniqueFd write_;
    bool full_ = false;
};
