#pragma once
// Where a text's bytes went in a regular file, so that a failed write can tell whether they
// are the file's last bytes and began at its end (platform/WholeWrite, on every platform).
#include <cstddef>
#include <sys/types.h>

class TailWatch {
public:
    explicit TailWatch(int fd);

    bool Regular() const { return regular_; }

    // After a write that made `done` bytes of the text written in all.
    void Wrote(std::size_t done);

    // Takes the `done` bytes off again when they are certainly the file's last ones; the
    // number of bytes that stay.
    std::size_t TakeBack(std::size_t done) const;

private:
    int fd_;
    bool regular_ = false;
    bool contiguous_ = true;   // every byte so far went right after the previous one, from the old end
    off_t sizeBefore_ = 0;
};
