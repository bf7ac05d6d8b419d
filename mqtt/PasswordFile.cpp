/*
 * Reads the broker password from a file. Anything that is not a regular file, or that other users
 * can read, is refused. At most one byte past MQTT's limit is read. Only the first line is kept,
 * without its line break or a trailing carriage return. Each error carries the path and a reason,
 * never the content.
 */
#include "mqtt/PasswordFile.h"

#include "platform/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::size_t MaxPasswordBytes = 65535;   // what an MQTT CONNECT can carry

PasswordFileRead Refused(const std::string& path, const std::string& why)
{
    return PasswordFileRead{{}, "password file " + path + ": " + why};
}
} // namespace

PasswordFileRead ReadPasswordFile(const std::string& path)
{
    // O_NOCTTY keeps a terminal given as the path from becoming the controlling terminal.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.Valid())
        return Refused(path, std::strerror(errno));
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0)
        return Refused(path, std::strerror(errno));
    // fstat on the open descriptor checks the very file that is then read.
    if (!S_ISREG(status.st_mode))
        return Refused(path, "not a regular file");
    // Only the bit for other users is checked; a group-readable file is accepted.
    if ((status.st_mode & S_IROTH) != 0)
        return Refused(path, "every user can read it (chmod o-r " + path + ")");

    // One byte over the limit is enough to spot a password too long without reading a large file
    // whole: 65536 bytes with no line break are refused below.
    std::string content(MaxPasswordBytes + 1, '\0');
    std::size_t got = 0;
    while (got < content.size()) {
        const ssize_t n = ::read(fd.Get(), &content[got], content.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Refused(path, std::strerror(errno));
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    content.resize(got);
    // With no line break, find gives npos and the whole content is kept.
    const std::string password = content.substr(0, content.find('\n'));
    const bool crlf = !password.empty() && password.back() == '\r';
    PasswordFileRead read{crlf ? password.substr(0, password.size() - 1) : password, {}};
    if (read.password.size() > MaxPasswordBytes)
        return Refused(path, "the password is longer than 65535 bytes");
    if (read.password.empty())
        return Refused(path, "holds no password on its first line");
    return read;
}
