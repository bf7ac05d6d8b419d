#include "transport/SimulatorClaim.h"

#include "platform/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

std::string ClaimFileOf(const std::string& linkPath)
{
    return linkPath + ".lock";
}

ClaimState ClaimOn(const std::string& linkPath)
{
    const UniqueFd file(::open(ClaimFileOf(linkPath).c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!file.Valid())
        return errno == ENOENT ? ClaimState::None : ClaimState::Abandoned;
    // A shared lock is refused only while a simulator holds its exclusive one.
    if (::flock(file.Get(), LOCK_SH | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? ClaimState::Held : ClaimState::Abandoned;
    return ClaimState::Abandoned;
}
