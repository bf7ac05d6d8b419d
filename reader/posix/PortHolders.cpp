#include "reader/PortHolders.h"

#include "platform/UniqueFd.h"
#include "transport/DeviceName.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
constexpr const char* LockPrefix = "LCK..";

std::string Canonical(const fs::path& path)
{
    std::error_code ec;
    const fs::path resolved = fs::canonical(path, ec);
    return ec ? std::string() : resolved.string();
}

// A line of /proc/consoles names the console's device under /dev and ends with its device
// number: "ttyS0                -W- (EC p a)    4:64".
bool IsConsoleLine(const std::string& line, const std::string& device, const struct stat* node, const SystemRoots& roots)
{
    std::istringstream fields(line);
    std::string name;
    if (!(fields >> name))
        return false;
    if (Canonical(fs::path(roots.dev) / name) == device)
        return true;
    unsigned major = 0;
    unsigned minor = 0;
    char colon = 0;
    const std::size_t last = line.find_last_of(" \t");
    std::istringstream number(line.substr(last == std::string::npos ? 0 : last + 1));
    return node != nullptr && number >> major >> colon >> minor && colon == ':' &&
           node->st_rdev == ::makedev(major, minor);
}

bool IsConsole(const std::string& device, const SystemRoots& roots)
{
    struct stat node {};
    const bool isDevice = ::stat(device.c_str(), &node) == 0 && S_ISCHR(node.st_mode);
    std::ifstream consoles(fs::path(roots.proc) / "consoles");
    for (std::string line; std::getline(consoles, line);)
        if (IsConsoleLine(line, device, isDevice ? &node : nullptr, roots))
            return true;
    return false;
}

// A lock file's owner as the file gives it (ten digits, padded, as UUCP writes it); 0 when it
// gives none that can be read. Never waits on what is no plain file.
pid_t LockOwner(const fs::path& lock)
{
    constexpr std::size_t OwnerBytes = 32;
    const UniqueFd file(::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    char text[OwnerBytes + 1] = {};
    if (!file.Valid() || ::read(file.Get(), text, OwnerBytes) <= 0)
        return 0;
    std::istringstream in(text);
    long pid = 0;
    return in >> pid && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// A lock whose process is gone holds nothing; one without a readable owner counts as held.
bool OwnerAlive(pid_t pid)
{
    return pid == 0 || ::kill(pid, 0) == 0 || errno == EPERM;
}

std::string LockHolder(const std::string& device, const SystemRoots& roots)
{
    const std::string name = LockPrefix + fs::path(device).filename().string();
    for (const std::string& dir : roots.lockDirs) {
        const fs::path lock = fs::path(dir) / name;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(lock, ec)))
            continue;
        const pid_t owner = LockOwner(lock);
        if (!OwnerAlive(owner))
            continue;
        const std::string file = PrintableDeviceName(lock.string());
        return owner == 0 ? "locked (" + file + ")" : "locked by process " + std::to_string(owner) + " (" + file + ")";
    }
    return {};
}
} // namespace

std::string WhyLeftAlone(const std::string& devicePath, const SystemRoots& roots)
{
    const std::string device = Canonical(devicePath);
    if (device.empty())
        return {};
    if (IsConsole(device, roots))
        return "the system console";
    return LockHolder(device, roots);
}
