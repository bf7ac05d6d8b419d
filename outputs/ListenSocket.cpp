/*
 * Opens a listening TCP socket for a ListenAddress and turns any failure into a ListenError. The
 * error carries a kind chosen from the errno, the strerror or resolver text, and a hint for the
 * kinds a user can act on. OpenListenSocket resolves the host, then creates, sets up, binds and
 * listens on the first resolved address. Every failing socket step goes through ListenFailure,
 * which MetricsServer also calls for a failure after the socket is open.
 */
#include "outputs/ListenSocket.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {
using AddressList = std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)>;

// Only errno values a user can act on get a kind of their own; every other one maps to Other,
// which has no hint.
ListenErrorKind ListenErrorKindOf(int errnoValue)
{
    switch (errnoValue) {
    case EADDRINUSE:
        return ListenErrorKind::AddressInUse;
    case EACCES:
    case EPERM:
        return ListenErrorKind::Permission;
    case EADDRNOTAVAIL:
    case EAFNOSUPPORT:
        return ListenErrorKind::BadAddress;
    default:
        return ListenErrorKind::Other;
    }
}

std::string Hint(ListenErrorKind kind)
{
    switch (kind) {
    case ListenErrorKind::AddressInUse:
        return " (another program listens there: choose another port)";
    case ListenErrorKind::Permission:
        return " (ports below 1024 are for privileged programs: choose a port from 1024 up)";
    case ListenErrorKind::BadAddress:
        return " (not an address of this machine)";
    default:
        return {};
    }
}

ListenError Failure(const ListenAddress& address, ListenErrorKind kind, int errnoValue, const std::string& reason)
{
    return {kind, errnoValue, "cannot listen on " + FormatListenAddress(address) + ": " + reason + Hint(kind)};
}

ListenSocket Failed(ListenError error)
{
    ListenSocket failed;
    failed.error = std::move(error);
    return failed;
}

// The port read back from the socket, so that a request for port 0 reports the one the system
// chose; 0 when getsockname fails. The family decides which structure holds the port.
uint16_t BoundPort(int fd)
{
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        return 0;
    if (bound.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(bound).sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in&>(bound).sin_port);
}
} // namespace

ListenError ListenFailure(const ListenAddress& address, int errnoValue)
{
    return Failure(address, ListenErrorKindOf(errnoValue), errnoValue, std::strerror(errnoValue));
}

ListenSocket OpenListenSocket(const ListenAddress& address, int backlog)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int lookup = ::getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, &found);
    // A resolver failure has no errno: its kind is BadAddress, with errnoValue 0 and the
    // resolver's own text.
    if (lookup != 0)
        return Failed(Failure(address, ListenErrorKind::BadAddress, 0, ::gai_strerror(lookup)));
    const AddressList addresses(found, &::freeaddrinfo);

    // The first address the name stands for, as a server names one address.
    const addrinfo& first = *addresses;
    ListenSocket listening;
    // SOCK_CLOEXEC keeps the listening socket out of any program this one starts.
    listening.fd = UniqueFd(::socket(first.ai_family, first.ai_socktype | SOCK_CLOEXEC, first.ai_protocol));
    const int reuse = 1;
    // The steps stop at the first failure, and that step's errno chooses the kind and the text.
    if (!listening.fd.Valid() ||
        ::setsockopt(listening.fd.Get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        ::bind(listening.fd.Get(), first.ai_addr, first.ai_addrlen) != 0 || ::listen(listening.fd.Get(), backlog) != 0)
        return Failed(ListenFailure(address, errno));
    listening.port = BoundPort(listening.fd.Get());
    return listening;
}
