#include "tools/sim/SimulatorPty.h"

#include "transport/DeviceName.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pty.h>
#include <termios.h>

namespace fs = std::filesystem;

namespace {
const fs::path PtsFolder = "/dev/pts";

// A link that a simulator left behind when it could not clean up (killed, or its machine
// went down): it points into /dev/pts, at a terminal that is gone.
bool IsStalePtsLink(const fs::path& target)
{
    if (target.lexically_normal().parent_path() != PtsFolder)
        return false;
    std::error_code ec;
    return fs::symlink_status(target, ec).type() == fs::file_type::not_found;
}
} // namespace

SimulatorPty::~SimulatorPty()
{
    Close();
}

// `what` names its paths escaped already.
bool SimulatorPty::Fail(const std::string& what, int errnoValue)
{
    error_ = what + ": " + std::strerror(errnoValue);
    Close();
    return false;
}

bool SimulatorPty::Open(const std::string& linkPath)
{
    Close();
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return Fail("openpty", errno);
    master_ = UniqueFd(master);
    slaveKeepAlive_ = UniqueFd(slave);
    slavePath_ = name;
    // Raw from the start: a host that writes before it sets the line up must not get its
    // bytes echoed back or its 0x0A turned into 0x0D 0x0A.
    termios raw{};
    if (::tcgetattr(slave, &raw) != 0)
        return Fail("tcgetattr", errno);
    ::cfmakeraw(&raw);
    if (::tcsetattr(slave, TCSANOW, &raw) != 0)
        return Fail("tcsetattr", errno);
    // Test programs start child processes while a simulator runs; a child must not keep the
    // line alive after we unplug it.
    if (::fcntl(master, F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(slave, F_SETFD, FD_CLOEXEC) != 0)
        return Fail("fcntl", errno);
    // The module never blocks on a host that stopped reading; the line just loses the bytes.
    const int flags = ::fcntl(master, F_GETFL);
    if (flags < 0 || ::fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0)
        return Fail("fcntl", errno);

    return linkPath.empty() || Publish(linkPath);
}

bool SimulatorPty::Publish(const std::string& linkPath)
{
    std::error_code ec;
    const fs::path link(linkPath);
    if (link.has_parent_path())
        fs::create_directories(link.parent_path(), ec);
    if (ec)
        return Fail("create " + PrintableDeviceName(link.parent_path().string()), ec.value());
    if (!claim_.Take(linkPath)) {
        error_ = claim_.Error();
        Close();
        return false;
    }
    if (!ClearStaleLink(linkPath)) {
        Close();
        return false;
    }
    // Fails rather than replaces, should anything have appeared meanwhile.
    fs::create_symlink(slavePath_, link, ec);
    if (ec)
        return Fail("link " + PrintableDeviceName(linkPath), ec.value());
    linkPath_ = linkPath;
    link_.Note(linkPath);
    return true;
}

bool SimulatorPty::ClearStaleLink(const std::string& linkPath)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(linkPath, ec);
    if (!fs::exists(status))
        return true;
    const std::string shown = PrintableDeviceName(linkPath);
    NotedPath stale;
    if (!fs::is_symlink(status) || !stale.Note(linkPath)) {
        error_ = shown + " exists and is no link of the simulator's; it is left as it is";
        return false;
    }
    const fs::path target = fs::read_symlink(linkPath, ec);
    if (ec || !IsStalePtsLink(target)) {
        error_ = shown + " already links to " + PrintableDeviceName(target.string()) +
                 "; it is left as it is (remove it if nothing needs it)";
        return false;
    }
    if (!stale.RemoveIfUnchanged()) {
        error_ = shown + " changed while the stale link was being removed; it is left as it is";
        return false;
    }
    return true;
}

void SimulatorPty::Unpublish()
{
    // Whatever replaced our link since (a user's own, even to the same terminal) is not ours
    // to remove.
    link_.RemoveIfUnchanged();
}

void SimulatorPty::Close()
{
    Unpublish();
    claim_.Release();
    master_.Reset();
    slaveKeepAlive_.Reset();
}
