#pragma once
// The file a writer of lines (a recording, a trace file) appends to or replaces, as the system
// at hand opens, syncs and identifies it. Failures as errno values.
#include <string>

enum class LineFileMode { Append, Replace };

// Opens `path` for writing, creating it when missing; -1 with `errnoValue` set when it cannot.
// Linux: a pipe nobody reads fails at once (ENXIO) instead of holding up the caller, and a
// terminal named as the file never becomes the controlling terminal; writes then wait for a
// slow pipe as for a slow disk. Windows: appends go to the file's end each time, and the file
// cannot be removed or renamed while it is open.
int OpenLineFile(const std::string& path, LineFileMode mode, int& errnoValue);
// The bytes written so far on the disk (fdatasync, FlushFileBuffers); 0, or the errno. Pipes
// and devices, which cannot be synced, count as synced.
int SyncLineFile(int fd);
// Whether `path` still names the regular file open as `fd` (one removed or replaced under the
// writer does not); true for anything but a regular file.
bool StillNamedBy(int fd, const std::string& path);
