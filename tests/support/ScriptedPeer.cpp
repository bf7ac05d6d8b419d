#include "tests/support/ScriptedPeer.h"

#include "modbus/ModbusProtocol.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace modbus;

namespace {
constexpr std::size_t FunctionIndex = 1;
constexpr std::size_t UnknownRequest = 0;

// The whole request, CRC included, as the program sends it for each function.
std::size_t RequestLength(uint8_t function)
{
    switch (function) {
    case FnReadInput:
    case FnReadHolding: return 8;
    case FnReadInternal: return 10;
    case FnWriteMultiple: return 17;
    case FnWriteInternal: return 29;
    case FnCalibrate: return 6;
    case FnResetEnergy: return 4;
    default: return UnknownRequest;
    }
}
} // namespace

ScriptedPeer::ScriptedPeer(const std::map<uint8_t, Bytes>& replies)
{
    for (const auto& [function, reply] : replies)
        replies_[{AnyAddress, function}] = reply;
    Start();
}

ScriptedPeer::ScriptedPeer(const std::vector<BusReply>& replies)
{
    for (const BusReply& r : replies)
        replies_[{r.address, r.function}] = r.reply;
    Start();
}

void ScriptedPeer::Start()
{
    if (!pty_.Valid() || ::pipe2(stopPipe_, O_CLOEXEC) != 0)
        return;
    thread_ = std::thread(&ScriptedPeer::Run, this);
}

ScriptedPeer::~ScriptedPeer()
{
    if (thread_.joinable()) {
        const char stop = 's';
        (void)!::write(stopPipe_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : stopPipe_)
        if (fd >= 0)
            ::close(fd);
}

unsigned ScriptedPeer::Requests(uint8_t function) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = requests_.find(function);
    return it == requests_.end() ? 0 : it->second;
}

std::vector<uint8_t> ScriptedPeer::RequestAddresses() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return addresses_;
}

void ScriptedPeer::Run()
{
    for (;;) {
        pollfd fds[2] = {{stopPipe_[0], POLLIN, 0}, {pty_.MasterFd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents != 0)
            return;
        if (fds[1].revents & POLLIN) {
            uint8_t bytes[256];
            const ssize_t n = ::read(pty_.MasterFd(), bytes, sizeof bytes);
            if (n > 0)
                Take(bytes, static_cast<std::size_t>(n));
        }
    }
}

void ScriptedPeer::Take(const uint8_t* bytes, std::size_t count)
{
    pending_.insert(pending_.end(), bytes, bytes + count);
    while (pending_.size() > FunctionIndex) {
        const uint8_t function = pending_[FunctionIndex];
        const std::size_t length = RequestLength(function);
        if (length == UnknownRequest) {
            pending_.erase(pending_.begin());
            continue;
        }
        if (pending_.size() < length)
            return;
        const uint8_t address = pending_.front();
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(length));
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++requests_[function];
            addresses_.push_back(address);
        }
        auto reply = replies_.find({address, function});
        if (reply == replies_.end())
            reply = replies_.find({AnyAddress, function});
        if (reply != replies_.end())
            pty_.Send(reply->second);
    }
}
