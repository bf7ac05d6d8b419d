#pragma once
// Which line a device name leads to, so that the port reopens the line it had or nothing. A
// name may lead elsewhere later: a link whose simulator was killed leads to a /dev/pts number
// that the system has since given to another program's terminal, and that terminal is not ours
// to set up or write to.
//
// The rules, for every open:
//  - a link into /dev/pts with a simulator's claim beside it (transport/SimulatorClaim) leads
//    to the line only while the claim is held; then to whichever terminal its simulator serves;
// and for a reopen, the name first opened by this port:
//  - a stable name leads to whatever it reaches: a device node of its own or a link kept by
//    the system under /dev (/dev/ttyUSB0, /dev/serial/by-id/...), outside /dev/pts, so that an
//    adapter unplugged and plugged back in is taken up again;
//  - any other name (a link of the user's own, a /dev/pts path) must reach the very device it
//    reached first; a pseudo-terminal that hung up never comes back, whatever takes its number.
#include "platform/UniqueFd.h"
#include "transport/SimulatorClaim.h"

#include <string>
#include <sys/stat.h>

struct LineReached {
    std::string path;          // the name as it was opened
    std::string target;        // where it led, every link resolved
    dev_t device = 0;          // the device number found there
    bool pseudoTerminal = false;
    bool stableName = false;
    ClaimState claim = ClaimState::None;   // for a link into /dev/pts
};

// A Unix98 pseudo-terminal's slave end (/dev/pts/N), from its stat.
bool IsPseudoTerminal(const struct stat& device);

// What `path` leads to now; false with errno set when it leads to nothing.
bool Reach(const std::string& path, LineReached& reached);

// The device node of a pseudo-terminal the port reached at `target`, held without opening the
// terminal; and whether the system has taken that node away since (the terminal ended, its
// number free for anyone), seen whether or not the port was open at the time (and assumed when no node is held).
UniqueFd HoldNode(const std::string& target);
bool NodeRemoved(const UniqueFd& node);

// Why the port must leave what `now` reached alone (empty when it may open it). `first` is the
// line this port opened under the same name before and `firstHungUp` whether that line hung
// up since; null for a first open.
std::string RefusalToOpen(const LineReached& now, const LineReached* first, bool firstHungUp);
