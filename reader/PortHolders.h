#pragma once
// Ports that belong to someone else, which the scan leaves alone without opening them: the
// system's consoles (/proc/consoles; a small board's ttyS0 often is one, and an open would set
// it raw, drop its modem lines and flush its queues) and the ports a program holds by a UUCP
// lock file (LCK..ttyS0 in /run/lock or /var/lock, holding its process id). A port held in
// exclusive mode or by an flock is refused by the port's own open (transport/CSerial).
#include "reader/SystemRoots.h"

#include <string>

// Why `devicePath` is left alone ("the system console", "locked by process 1234
// (/run/lock/LCK..ttyS0)"); empty when nothing says it is another's.
std::string WhyLeftAlone(const std::string& devicePath, const SystemRoots& roots);
