#pragma once
// Where the reader looks at the system: the folders the device list, the consoles and the
// lock files are read from. Parameters, so that a test can lay out trees of its own.
#include <string>
#include <vector>

struct SystemRoots {
    std::string sys = "/sys";
    std::string dev = "/dev";
    std::string proc = "/proc";
    // Where programs leave UUCP lock files (LCK..ttyS0) for the ports they hold.
    std::vector<std::string> lockDirs = {"/run/lock", "/var/lock"};
};
