#pragma once
// A directory entry known by what it held when noted (a link not followed), so that it is
// removed only while the path still holds that: whatever has taken its place since, a user's
// own file or link, is not ours to remove. Known by device, inode and change time: a file
// system may give a new entry the inode number just freed, never the same change time as well
// unless made within one tick of the clock. (The look and the removal are two steps; something
// put there between them is not seen.)
#include <string>
#include <sys/stat.h>

class NotedPath {
public:
    NotedPath() = default;
    NotedPath(const NotedPath&) = delete;
    NotedPath& operator=(const NotedPath&) = delete;

    // What `path` holds now; false, noting nothing, when it holds nothing.
    bool Note(const std::string& path);
    // `path` as holding the file open as `entry` (from fstat).
    void Note(const std::string& path, const struct stat& entry);
    // Removes the path if it still holds what was noted, and forgets it; false when it did not
    // (something else is there now, or nothing).
    bool RemoveIfUnchanged();
    // Whether the path still holds what was noted.
    bool Unchanged() const;
    bool Noted() const { return !path_.empty(); }

private:
    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    timespec changed_{};
};
