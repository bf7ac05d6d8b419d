#pragma once
// One piece of text (a row, a line) written to a descriptor whole, with as few writes as the
// descriptor allows, by every writer of the project (the reader's stdout and stderr, the
// window's recording and trace file, the simulator's messages).
//
// A write that fails half-way through a regular file takes back what it wrote, and nothing
// else: only when its bytes are certainly the file's last ones and began where the file ended
// just before the write. That is known from the file's size before, the descriptor's position
// after each part written and the size after, which must all agree. On an O_APPEND descriptor
// (a shell's >>) the bytes go to the end as it is at the moment of the write; another process
// appending to the same file, through the same descriptor or its own, makes them disagree,
// and so does a descriptor that writes before the file's end (1<>): then the bytes stay where
// they are and the result says how many (leftBehind). What no check can see is a process that
// appends in the moment between the last look at the size and the truncation; on a full disk,
// the case this is for, such an append fails as well.
//
// A descriptor that does not take the text at once (a pipe nobody reads, a stopped terminal,
// a non-blocking stdout) is waited for in poll(), together with `stopFd` when one is given: a
// descriptor that becomes readable when the program is asked to stop (StopSignals::Fd, a
// WakeEvent). Once it is readable, a write goes on only as far as the descriptor takes bytes
// at once, and gives up (Stopped) when it would have to wait. To that end, with a `stopFd`,
// a pipe or terminal is written in parts of at most PIPE_BUF bytes, each after poll() said it
// has room: a pipe with room takes that many at once. Regular files are written in one write
// and never waited for.
//
// SIGPIPE must be ignored (a closed pipe is then the failure EPIPE), and SIGXFSZ too (a file
// size limit is then EFBIG).
#include <cstddef>
#include <string>
#include <string_view>

struct WholeWrite {
    enum class End {
        Written,
        Failed,    // errnoValue says why (EPIPE: the reader went away)
        Stopped,   // a stop was asked for while the descriptor took nothing more
    };
    End end = End::Written;
    int errnoValue = 0;
    std::size_t leftBehind = 0;   // Failed, Stopped: bytes of the text that stay written

    // Failed: the system's reason, and the bytes left behind when there are any:
    // "No space left on device; the first 42 bytes of the line stay in the file (not
    // certainly its last bytes, so not taken back)".
    std::string Reason() const;
};

// `stopFd` -1: no stop to watch; the write waits for as long as the descriptor needs.
WholeWrite WriteWhole(int fd, std::string_view text, int stopFd = -1);
