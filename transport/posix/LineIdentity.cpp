/*
 * Reach examines a path both by lstat and through its links, and records its canonical target,
 * device number, whether it is a pseudo-terminal, whether its name is stable and, for a link to a
 * pseudo-terminal, its claim state. HoldNode keeps a descriptor so NodeRemoved can later see the
 * node unlinked. RefusalToOpen compares a fresh LineReached with an earlier open's and returns a
 * reason to refuse, or empty text.
 */
#include "transport/LineIdentity.h"

#include "transport/DeviceName.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace {
const fs::path DevFolder = "/dev";
const fs::path PtsFolder = "/dev/pts";

bool Within(const fs::path& path, const fs::path& folder)
{
    const fs::path relative = path.lexically_relative(folder);
    // "/dev/ttyS0" against "/dev" gives "ttyS0" and is within; "/tmp/x" gives "../tmp/x"; paths
    // that cannot be related give an empty result, and both of these are outside.
    return !relative.empty() && *relative.begin() != "..";
}

// Under /dev only the system makes names, and it moves them along with the adapter.
bool IsStableName(const std::string& path, bool reachesPseudoTerminal)
{
    std::error_code ec;
    // Only lexical: links are not followed, so "/dev/../tmp/p" becomes "/tmp/p" and fails, while a
    // /dev link to a pts node is caught only by reachesPseudoTerminal.
    const fs::path absolute = fs::absolute(path, ec).lexically_normal();
    return !ec && !reachesPseudoTerminal && Within(absolute, DevFolder) && !Within(absolute, PtsFolder);
}
} // namespace

bool IsPseudoTerminal(const struct stat& device)
{
    // Unix98 pseudo-terminal slaves have these major numbers.
    constexpr unsigned FirstPtyMajor = 136;
    constexpr unsigned LastPtyMajor = 143;
    const unsigned major = ::major(device.st_rdev);
    return S_ISCHR(device.st_mode) && major >= FirstPtyMajor && major <= LastPtyMajor;
}

bool Reach(const std::string& path, LineReached& reached)
{
    struct stat name {};
    struct stat device {};
    // A missing name or a link whose target is gone fails here, before reached is changed.
    if (::lstat(path.c_str(), &name) != 0 || ::stat(path.c_str(), &device) != 0)
        return false;
    std::error_code ec;
    const fs::path target = fs::canonical(path, ec);
    reached.path = path;
    reached.target = ec ? path : target.string();
    reached.device = device.st_rdev;
    reached.pseudoTerminal = IsPseudoTerminal(device);
    reached.stableName = IsStableName(path, reached.pseudoTerminal);
    const bool simulatorsKind = S_ISLNK(name.st_mode) && reached.pseudoTerminal;
    reached.claim = simulatorsKind ? ClaimOn(path) : ClaimState::None;
    return true;
}

UniqueFd HoldNode(const std::string& target)
{
    return UniqueFd(::open(target.c_str(), O_PATH | O_CLOEXEC));
}

bool NodeRemoved(const UniqueFd& node)
{
    struct stat held {};
    // A node not held cannot vouch for the terminal.
    return !node.Valid() || ::fstat(node.Get(), &held) != 0 || held.st_nlink == 0;
}

// An abandoned claim refuses even a first open; then no earlier open, a held claim or a stable
// name allows it; otherwise a different device number, or a pseudo-terminal after the first one
// hung up, refuses.
std::string RefusalToOpen(const LineReached& now, const LineReached* first, bool firstHungUp)
{
    const std::string path = PrintableDeviceName(now.path);
    const std::string target = PrintableDeviceName(now.target);
    if (now.claim == ClaimState::Abandoned)
        return path + " is a link its simulator left behind (" + PrintableDeviceName(ClaimFileOf(now.path)) +
               " is held by nobody); " + target + " is left alone";
    if (first == nullptr || now.claim == ClaimState::Held || now.stableName)
        return {};
    if (now.device != first->device)
        return path + " now leads to " + target + ", not to the device opened there before; it is left alone";
    if (now.pseudoTerminal && firstHungUp)
        return path + " leads to " + target + ", a new terminal: the one opened there before hung up; it is left alone";
    return {};
}
