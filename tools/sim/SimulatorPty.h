#pragma once
// The pseudo-terminal the simulated module sits on. The module plays the master end; the host
// opens the slave end (/dev/pts/N) as its serial device, directly or through a stable link.
// One descriptor of our own stays open on the slave, so the line and its settings survive the
// host closing and reopening it any number of times.
#include "platform/NotedPath.h"
#include "platform/UniqueFd.h"
#include "tools/sim/LinkClaim.h"

#include <string>

class SimulatorPty {
public:
    SimulatorPty() = default;
    ~SimulatorPty();
    SimulatorPty(const SimulatorPty&) = delete;
    SimulatorPty& operator=(const SimulatorPty&) = delete;

    // Creates the pair, makes the line raw and, unless linkPath is empty, publishes the slave
    // under linkPath, creating its folder. The path must be free for it: not claimed by
    // another running simulator (LinkClaim), and either absent or a link left behind into
    // /dev/pts at a terminal that no longer exists, which is replaced. Anything else there
    // (a user's own link or file, a link to a live terminal) is left alone and makes Open
    // fail. False with Error() set on failure; paths in it are escaped for a terminal.
    bool Open(const std::string& linkPath);
    // Gone as an unplugged adapter: both ends closed, the link removed (unless something else
    // has taken its place). Reads on the host's
    // descriptor then fail, and opening the device again fails.
    void Close();

    int MasterFd() const { return master_.Get(); }
    const std::string& SlavePath() const { return slavePath_; }
    const std::string& LinkPath() const { return linkPath_; }
    const std::string& Error() const { return error_; }

private:
    bool Publish(const std::string& linkPath);
    bool ClearStaleLink(const std::string& linkPath);
    void Unpublish();
    bool Fail(const std::string& what, int errnoValue);

    UniqueFd master_;
    UniqueFd slaveKeepAlive_;
    std::string slavePath_;
    std::string linkPath_;
    LinkClaim claim_;
    NotedPath link_;   // the link we made, removed only while it is still ours
    std::string error_;
};
