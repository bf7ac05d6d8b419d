/*
 * Lists the serial ports a reader can offer on a POSIX system by walking sysfs's tty class. It
 * keeps the ttyS, ttyUSB and ttyACM entries that have a node under the dev root (for ttyS, only
 * those with a UART), sorted by number within each family, and gives each its by-id link and a
 * description taken from the USB device above it. ListSerialDevices then adds named paths that
 * resolve to pseudo-terminals not yet listed, and tags each device with the COM numbers whose
 * comPathOf path resolves to the same file. Paths are always compared after canonical resolution,
 * so a link and its target count as one device.
 */
#include "reader/SerialPortList.h"

#include "transport/DeviceName.h"
#include "transport/LineIdentity.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {
// COM numbers 1..MaxComPort are tried against comPathOf; a mapping above this is never found.
constexpr int MaxComPort = 255;
constexpr const char* UnknownUartType = "0";   // the sysfs "type" of a ttyS without a UART

// Only a family with needsUart must pass HasUart; the array's order is the order the families
// appear in the list.
struct Family {
    const char* prefix;
    bool needsUart;
};
constexpr Family Families[] = {{"ttyS", true}, {"ttyUSB", false}, {"ttyACM", false}};

// An unreadable or missing file gives an empty string, since getline on a failed stream leaves the
// line empty.
std::string FirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The path with every link resolved; empty when it does not exist.
std::string Canonical(const std::string& path)
{
    std::error_code ec;
    const fs::path resolved = fs::canonical(path, ec);
    return ec ? std::string() : resolved.string();
}

// "ttyUSB12" -> 12; -1 when the rest is no number.
long NumberAfter(const std::string& name, const std::string& prefix)
{
    // The exact prefix and at least one character after it are needed: "ttyS" alone or "ttySX"
    // give -1, and "ttyUSB0" does not match the prefix "ttyS".
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    const std::string digits = name.substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stol(digits);
}

// A ttyS has a UART when its serial core "type" is known; without that attribute, when a
// driver is bound to it.
bool HasUart(const fs::path& ttyClassDir)
{
    std::error_code ec;
    // With the error_code overload a failed check reads as false, so the driver test decides.
    if (fs::exists(ttyClassDir / "type", ec))
        return FirstLine(ttyClassDir / "type") != UnknownUartType;
    return fs::exists(ttyClassDir / "device" / "driver", ec);
}

// The USB device above the tty in sysfs: its manufacturer and product names.
std::string UsbNames(const SystemRoots& roots, const fs::path& ttyClassDir)
{
    std::error_code ec;
    // Walks up from the resolved device link and takes the first directory holding idVendor as the
    // USB device; it stops at the sys root, at the filesystem root or on any error.
    fs::path dir = fs::canonical(ttyClassDir / "device", ec);
    const fs::path top = fs::canonical(roots.sys, ec);
    for (; !ec && !dir.empty() && dir != top && dir != dir.root_path(); dir = dir.parent_path()) {
        if (!fs::exists(dir / "idVendor", ec))
            continue;
        std::string names = FirstLine(dir / "manufacturer");
        const std::string product = FirstLine(dir / "product");
        if (!product.empty())
            names += (names.empty() ? "" : " ") + product;
        // Manufacturer "Maker" and product "Cable" give "Maker Cable"; with both empty the vendor
        // and product ids are joined by a colon.
        return names.empty() ? FirstLine(dir / "idVendor") + ":" + FirstLine(dir / "idProduct") : names;
    }
    return {};
}

// The first link in serial/by-id whose target resolves to the device; empty when the directory is
// missing (the iterator then yields nothing) or no link matches.
std::string ByIdName(const SystemRoots& roots, const std::string& canonicalDevice)
{
    std::error_code ec;
    const fs::path byId = fs::path(roots.dev) / "serial" / "by-id";
    for (const fs::directory_entry& entry : fs::directory_iterator(byId, ec))
        if (Canonical(entry.path().string()) == canonicalDevice)
            return entry.path().string();
    return {};
}

bool IsPseudoTerminal(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && IsPseudoTerminal(st);
}

std::vector<SerialDevice> KernelSerialDevices(const SystemRoots& roots)
{
    // One list per family, indexed as Families, of (number, name) pairs.
    std::vector<std::pair<long, std::string>> found[std::size(Families)];
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(roots.sys) / "class" / "tty", ec)) {
        const std::string name = entry.path().filename().string();
        for (std::size_t f = 0; f < std::size(Families); ++f) {
            const long number = NumberAfter(name, Families[f].prefix);
            if (number < 0 || (Families[f].needsUart && !HasUart(entry.path())))
                continue;
            // A tty that sysfs lists but that has no node under the dev root is left out.
            if (fs::exists(fs::path(roots.dev) / name, ec))
                found[f].emplace_back(number, name);
        }
    }
    std::vector<SerialDevice> devices;
    for (std::size_t f = 0; f < std::size(Families); ++f) {
        // Pairs sort by number first, so ttyUSB2 comes before ttyUSB10, which string order would
        // reverse.
        std::sort(found[f].begin(), found[f].end());
        for (const auto& [number, name] : found[f]) {
            SerialDevice device;
            device.path = (fs::path(roots.dev) / name).string();
            device.byId = ByIdName(roots, Canonical(device.path));
            device.description = UsbNames(roots, fs::path(roots.sys) / "class" / "tty" / name);
            if (device.description.empty())
                device.description = "serial port";
            devices.push_back(device);
        }
    }
    return devices;
}
} // namespace

std::vector<SerialDevice> ListSerialDevices(const SystemRoots& roots, const std::vector<std::string>& named,
                                            const ComPathOf& comPathOf)
{
    std::vector<SerialDevice> devices = KernelSerialDevices(roots);
    // Compares canonical paths, so a named link to a kernel device is not added a second time.
    const auto listed = [&](const std::string& canonical) {
        return std::any_of(devices.begin(), devices.end(),
                           [&](const SerialDevice& d) { return Canonical(d.path) == canonical; });
    };
    for (const std::string& path : named) {
        const std::string canonical = Canonical(path);
        // A named path is kept only when it exists and resolves to a pseudo-terminal; it keeps the
        // name as given, while its description shows the resolved path.
        if (canonical.empty() || !IsPseudoTerminal(canonical) || listed(canonical))
            continue;
        devices.push_back(SerialDevice{path, {}, "pseudo-terminal " + canonical, {}});
    }
    // Each COM number is resolved once and checked against every device, so two numbers mapped to
    // one port both land in its comPorts, in ascending order.
    for (int n = 1; n <= MaxComPort; ++n) {
        const std::string target = Canonical(comPathOf(n));
        if (target.empty())
            continue;
        for (SerialDevice& device : devices)
            if (Canonical(device.path) == target)
                device.comPorts.push_back(n);
    }
    return devices;
}
