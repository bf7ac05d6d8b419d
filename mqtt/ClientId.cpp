/*
 * Picks a broker client id from, in order, the adapter's by-id link, then the host name joined
 * with the COM number or device name, then a fixed fallback word. Each candidate passes through
 * ReduceToIdCharacters, so the result holds only lower case letters, digits and single
 * underscores.
 */
#include "mqtt/ClientId.h"

#include <cctype>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
constexpr const char* Fallback = "vevozi";   // when a name reduces to nothing at all
constexpr std::size_t MaxHostName = 256;

// The by-id link that leads to the same device as `devicePath`; empty when there is none.
std::string ByIdName(const std::string& devicePath, const std::string& byIdDirectory)
{
    std::error_code ec;
    // Resolving both sides with canonical makes /dev/ttyUSB0 and a by-id symlink to it compare
    // equal; a device path that cannot be resolved yields no by-id name.
    const fs::path device = fs::canonical(devicePath, ec);
    if (ec)
        return {};
    for (const fs::directory_entry& entry : fs::directory_iterator(byIdDirectory, ec)) {
        std::error_code linkError;
        if (fs::canonical(entry.path(), linkError) == device && !linkError)
            return entry.path().filename().string();
    }
    return {};
}
} // namespace

std::string ThisHostName()
{
    char name[MaxHostName] = {};
    // The buffer starts zeroed and gethostname may fill one byte less than its size, so the name
    // stays terminated even when cut short.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string ReduceToIdCharacters(const std::string& text)
{
    std::string id;
    bool gap = false;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above count as separators whatever the locale. gap is set only once
        // something is kept, so leading separators add no '_' and trailing ones never get one: "
        // COM 1 " gives "com_1".
        if (u >= 0x80 || !std::isalnum(u)) {
            gap = !id.empty();
            continue;
        }
        if (gap)
            id += '_';
        gap = false;
        id += static_cast<char>(std::tolower(u));
    }
    return id;
}

std::string DeriveClientId(const ClientIdPort& port, const ClientIdSources& sources)
{
    const std::string byId = ByIdName(port.devicePath, sources.byIdDirectory);
    if (!byId.empty())
        return ReduceToIdCharacters(byId);
    const std::string host = sources.hostName.empty() ? ThisHostName() : sources.hostName;
    const std::string where =
        port.namedByPath ? fs::path(port.devicePath).filename().string() : "com" + std::to_string(port.comNumber);
    const std::string id = ReduceToIdCharacters(host + "_" + where);
    return id.empty() ? Fallback : id;
}
