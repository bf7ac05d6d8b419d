#include "tools/sim/LinkClaim.h"

#include "transport/DeviceName.h"
#include "transport/SimulatorClaim.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace {
constexpr mode_t LockFileMode = 0644;
// Another simulator may remove the lock file between our open and our lock; each such race
// costs one more try, and it cannot go on for long.
constexpr int Tries = 3;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
} // namespace

bool LinkClaim::Fail(const std::string& what)
{
    error_ = PrintableDeviceName(lockPath_) + ": " + what;
    lock_.Reset();
    lockPath_.clear();
    return false;
}

bool LinkClaim::OpenLockFile(bool& created)
{
    // Read-only is enough for flock, and lets users share one lock file. Never through a link,
    // and never blocking on a FIFO put there: only a plain file of our own making, or one
    // already there, serves.
    for (int attempt = 0; attempt < Tries; ++attempt) {
        lock_ = UniqueFd(::open(lockPath_.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, LockFileMode));
        created = lock_.Valid();
        if (created || errno != EEXIST)
            return created;
        lock_ = UniqueFd(::open(lockPath_.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (lock_.Valid() || errno != ENOENT)
            return lock_.Valid();
        // Removed between the two opens: make it.
    }
    errno = EAGAIN;
    return false;
}

bool LinkClaim::Take(const std::string& linkPath)
{
    Release();
    lockPath_ = ClaimFileOf(linkPath);
    for (int attempt = 0; attempt < Tries; ++attempt) {
        bool created = false;
        if (!OpenLockFile(created))
            return Fail(std::strerror(errno));
        struct stat locked {};
        if (::fstat(lock_.Get(), &locked) != 0 || !S_ISREG(locked.st_mode))
            return Fail("is no lock file of the simulator's");
        if (::flock(lock_.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK)
                return Fail(std::strerror(errno));
            error_ = PrintableDeviceName(linkPath) + " belongs to another running simulator";
            lock_.Reset();
            lockPath_.clear();
            return false;
        }
        // Only the lock on the file that is still there counts: the simulator before us may
        // have released and removed the one we opened.
        struct stat current {};
        if (::stat(lockPath_.c_str(), &current) == 0 && SameFile(current, locked)) {
            if (created)
                created_.Note(lockPath_, locked);
            return true;
        }
        lock_.Reset();
    }
    return Fail("kept changing under us");
}

void LinkClaim::Release()
{
    if (!lock_.Valid())
        return;
    // Removed before the lock goes: whoever opened it meanwhile finds it gone once they hold
    // the lock, and tries again with a fresh file.
    created_.RemoveIfUnchanged();
    lock_.Reset();
    lockPath_.clear();
}
