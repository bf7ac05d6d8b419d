/*
 * Remembers which entry a path named (lstat's device, inode and change time, so a link counts as
 * itself) and removes the path only while all three still match.
 */
#include "platform/NotedPath.h"

#include <unistd.h>

bool NotedPath::Note(const std::string& path)
{
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) {
        path_.clear();
        return false;
    }
    Note(path, entry);
    return true;
}

void NotedPath::Note(const std::string& path, const struct stat& entry)
{
    path_ = path;
    device_ = entry.st_dev;
    inode_ = entry.st_ino;
    changed_ = entry.st_ctim;
}

bool NotedPath::Unchanged() const
{
    struct stat entry {};
    return Noted() && ::lstat(path_.c_str(), &entry) == 0 && entry.st_dev == device_ && entry.st_ino == inode_ &&
           entry.st_ctim.tv_sec == changed_.tv_sec && entry.st_ctim.tv_nsec == changed_.tv_nsec;
}

bool NotedPath::RemoveIfUnchanged()
{
    const bool removed = Unchanged() && ::unlink(path_.c_str()) == 0;
    // Forgotten either way, so a later call finds nothing to remove.
    path_.clear();
    return removed;
}
