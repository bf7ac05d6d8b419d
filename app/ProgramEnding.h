#pragma once
// The window program's "we are ending" mark, and its stderr. Whatever writes a line to stderr
// (a failure's details on the worker, the trace file's writer, Qt's own messages on the GUI
// thread) waits for a stderr that takes nothing (a full pipe nobody reads) only until the
// program is to end: from then on such a line is given up, so that it never holds up a quit.
// One for the process, since a signal handler (QuitSignals) and Qt's message handler reach it.
#include <string>

// Opens the mark on first use; call it on the GUI thread before any other thread writes.
int ProgramEndingFd();
// The program is to end: any thread. (A signal handler writes to ProgramEndingFd() itself.)
void MarkProgramEnding();
// `text` (its newlines included) to stderr in one write, given up as told above.
void WriteToStderr(const std::string& text);
// Qt's messages (warnings from its plugins, say) through WriteToStderr, in Qt's own format.
void SendQtMessagesToStderr();
