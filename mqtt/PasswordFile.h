#pragma once
// The broker password, read from a file (--mqtt-password-file) so that it never stands on a
// command line, where every user sees it in the process list. The file holds the password on
// its first line; a line break after it is not part of it. A file that every user may read is
// refused: it would leak the password as surely as the command line. No message ever quotes
// the file's content.
#include <string>

struct PasswordFileRead {
    std::string password;
    std::string error;   // why there is no password; empty when there is one
};

PasswordFileRead ReadPasswordFile(const std::string& path);
