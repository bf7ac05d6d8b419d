#pragma once
// What a descriptor's next write follows, for a writer that starts a format of lines (a CSV
// header) or appends to a file that already holds some (a shell's >>, a recording appended
// to): nothing, whole lines, or a line cut short (by a crash, or by a failed write whose bytes
// could not be taken back).
#include <string>

enum class AppendPoint {
    Start,             // the start of a regular file, or no regular file at all (a pipe, a terminal)
    AfterWholeLines,   // also when the last byte cannot be read: nothing is added then
    MidLine,
};

AppendPoint AppendPointOf(int fd);

// What goes out before the first line: `header` at the start, a newline after a line cut
// short, nothing after whole lines.
std::string LeadIn(AppendPoint point, const std::string& header);
