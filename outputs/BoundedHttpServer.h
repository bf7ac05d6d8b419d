#pragma once
// The HTTP library's server, bounded for a program that must never be held up by a client
// (ConnectionLimits): each connection carries one request and gets one deadline and a byte
// budget (BoundedStream); a fixed number of workers serve the connections; no more than so many
// connections are held at once. It listens on a socket made beforehand (ListenSocket), and Stop
// ends the connections under way at once instead of waiting for them.
//
// It takes over how the library serves one connection (process_and_close_socket, a virtual
// function of the library's for this), keeping the library's own request parsing and routing.
#include "outputs/ConnectionLimits.h"
#include "platform/UniqueFd.h"

#include <httplib.h>

#include <mutex>
#include <set>

class BoundedHttpServer : public httplib::Server {
public:
    explicit BoundedHttpServer(ConnectionLimits limits);

    // Takes the listening socket; 0, or the errno when it cannot (out of descriptors).
    int Listen(UniqueFd listening);
    // Serves connections on the calling thread until Stop.
    void Serve();
    // Any thread: ends Serve and every connection under way; Serve returns once its workers
    // have ended. Also before Serve has started: it then returns at once.
    void Stop();

private:
    bool process_and_close_socket(socket_t sock) override;
    // False once stopping: the connection is then closed unread.
    bool Track(int fd);
    void Untrack(int fd);

    ConnectionLimits limits_;
    std::mutex mutex_;
    UniqueFd listening_;
    bool stopping_ = false;
    std::set<int> connections_;   // being served, so that Stop can end them
};
