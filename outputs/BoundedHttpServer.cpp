#include "outputs/BoundedHttpServer.h"

#include "outputs/BoundedStream.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>

namespace {
// Set on the listening thread while it turns a connection away (HoldingLimit::enqueue).
thread_local bool turningAway = false;

// The library's pool of workers, holding at most so many connections: one more is handed back
// at once, on the listening thread, to be closed unread.
class HoldingLimit : public httplib::TaskQueue {
public:
    HoldingLimit(std::size_t workers, std::size_t most) : pool_(workers), most_(most) {}

    void enqueue(std::function<void()> serve) override
    {
        if (held_.fetch_add(1) >= most_) {
            held_.fetch_sub(1);
            turningAway = true;
            serve();
            turningAway = false;
            return;
        }
        pool_.enqueue([this, serve = std::move(serve)] {
            serve();
            held_.fetch_sub(1);
        });
    }
    void shutdown() override { pool_.shutdown(); }

private:
    httplib::ThreadPool pool_;
    std::size_t most_;
    std::atomic<std::size_t> held_{0};
};
} // namespace

BoundedHttpServer::BoundedHttpServer(ConnectionLimits limits) : limits_(limits)
{
    new_task_queue = [workers = limits_.workers, most = limits_.maxConnections] {
        return new HoldingLimit(workers, most);
    };
    set_payload_max_length(limits_.maxRequestBytes);
    // The library sets these on each connection before a worker takes it; BoundedStream keeps
    // the deadline itself.
    set_read_timeout(limits_.timeout);
    set_write_timeout(limits_.timeout);
}

int BoundedHttpServer::Listen(UniqueFd listening)
{
    // The library closes the descriptor it listens on when it stops: it gets a copy, and Stop
    // keeps one that stays open until the server is gone.
    svr_sock_ = ::fcntl(listening.Get(), F_DUPFD_CLOEXEC, 0);
    if (svr_sock_ < 0)
        return errno;
    listening_ = std::move(listening);
    return 0;
}

void BoundedHttpServer::Serve()
{
    listen_after_bind();
}

void BoundedHttpServer::Stop()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // accept() fails from now on (also one waiting already), which ends the library's loop.
    if (listening_.Valid())
        ::shutdown(listening_.Get(), SHUT_RDWR);
    for (int fd : connections_)
        ::shutdown(fd, SHUT_RDWR);
}

bool BoundedHttpServer::Track(int fd)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_)
        return false;
    connections_.insert(fd);
    return true;
}

void BoundedHttpServer::Untrack(int fd)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    connections_.erase(fd);
}

bool BoundedHttpServer::process_and_close_socket(socket_t sock)
{
    const UniqueFd connection(sock);
    if (turningAway || !Track(sock))
        return false;
    BoundedStream stream(sock, BoundedStream::Clock::now() + limits_.timeout, limits_.maxRequestBytes);
    bool closedByClient = false;
    // One request a connection: an idle kept-alive connection would hold a worker.
    const bool served = process_request(stream, true, closedByClient, nullptr);
    Untrack(sock);
    ::shutdown(sock, SHUT_RDWR);
    return served;
}
