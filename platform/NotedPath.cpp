/*
 * Remembers a path with the device and inode it held, read by lstat so that a link is noted
 * itself, and removes it only while both still match.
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
}

bool NotedPath::Unchanged() const
{
    struct stat entry {};
    return Noted() && ::lstat(path_.c_str(), &entry) == 0 && entry.st_dev == device_ && entry.st_ino == inode_;
}

bool NotedPath::RemoveIfUnchanged()
{
    const bool removed = Unchanged() && ::unlink(path_.c_str()) == 0;
    // The path is forgotten even when nothing was removed, so a second call does nothing.
    path_.clear();
    return removed;
}
