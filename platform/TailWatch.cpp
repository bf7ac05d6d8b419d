#include "platform/TailWatch.h"

#include <sys/stat.h>
#include <unistd.h>

TailWatch::TailWatch(int fd) : fd_(fd)
{
    struct stat info{};
    regular_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
    sizeBefore_ = info.st_size;
}

void TailWatch::Wrote(std::size_t done)
{
    if (regular_ && contiguous_)
        contiguous_ = ::lseek(fd_, 0, SEEK_CUR) == sizeBefore_ + static_cast<off_t>(done);
}

std::size_t TailWatch::TakeBack(std::size_t done) const
{
    struct stat now{};
    if (done == 0 || !regular_ || !contiguous_ || ::fstat(fd_, &now) != 0 ||
        now.st_size != sizeBefore_ + static_cast<off_t>(done) || ::ftruncate(fd_, sizeBefore_) != 0)
        return done;
    // A descriptor without O_APPEND writes on from its position, which must not leave a hole.
    (void)::lseek(fd_, sizeBefore_, SEEK_SET);
    return 0;
}
