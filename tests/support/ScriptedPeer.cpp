/*
 * Runs a pseudo-terminal far end: a thread polls the master end and a stop pipe, Take cuts the
 * incoming bytes into whole requests by the length each function code implies, and Answer sends
 * the script's reply after its delay. The convenience constructors all wrap their replies into one
 * BusScript. Counters, addresses and gaps are written by the thread under mutex_ and read by the
 * test through the accessors; the destructor stops the thread by writing to the pipe.
 */
#include "tests/support/ScriptedPeer.h"

#include "modbus/ModbusProtocol.h"
#include "platform/Timespec.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace modbus;

namespace {
constexpr std::size_t AddressIndex = 0;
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

// A function with no scripted bytes gets an empty PeerReply, which Answer treats as no reply.
ScriptedPeer::Script ByFunction(std::map<uint8_t, Bytes> replies)
{
    return [replies = std::move(replies)](uint8_t function, unsigned) {
        const auto reply = replies.find(function);
        return reply == replies.end() ? PeerReply{} : PeerReply{reply->second};
    };
}

ScriptedPeer::BusScript ByAddress(const std::vector<BusReply>& replies)
{
    std::map<std::pair<uint8_t, uint8_t>, Bytes> byAddress;
    for (const BusReply& r : replies)
        byAddress[{r.address, r.function}] = r.reply;
    return [byAddress](uint8_t address, uint8_t function, unsigned) {
        const auto reply = byAddress.find({address, function});
        return reply == byAddress.end() ? PeerReply{} : PeerReply{reply->second};
    };
}

ScriptedPeer::BusScript AnyAddress(ScriptedPeer::Script script)
{
    return [script = std::move(script)](uint8_t, uint8_t function, unsigned sequence) {
        return script(function, sequence);
    };
}
} // namespace

ScriptedPeer::ScriptedPeer(std::map<uint8_t, Bytes> replies) : ScriptedPeer(ByFunction(std::move(replies))) {}

ScriptedPeer::ScriptedPeer(const std::vector<BusReply>& replies) : ScriptedPeer(ByAddress(replies)) {}

ScriptedPeer::ScriptedPeer(Script script) : ScriptedPeer(AnyAddress(std::move(script))) {}

ScriptedPeer::ScriptedPeer(BusScript script) : script_(std::move(script))
{
    // Without a pty or a stop pipe no thread is started, and Valid() reports false.
    if (!pty_.Valid() || ::pipe2(stopPipe_, O_CLOEXEC) != 0)
        return;
    thread_ = std::thread(&ScriptedPeer::Run, this);
}

ScriptedPeer::~ScriptedPeer()
{
    // The byte wakes both the poll in Run and a pause in PauseUntil; join then waits until the
    // thread has returned.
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

std::vector<ScriptedPeer::Clock::duration> ScriptedPeer::GapsBeforeRequests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return gaps_;
}

std::vector<uint8_t> ScriptedPeer::RequestAddresses() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return addresses_;
}

void ScriptedPeer::Run()
{
    while (!stopping_) {
        pollfd fds[2] = {{stopPipe_[0], POLLIN, 0}, {pty_.MasterFd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Taken before reading, so a request's time is when its first bytes became readable.
        const Clock::time_point readAt = Clock::now();
        if (fds[0].revents != 0)
            return;
        if (fds[1].revents & POLLIN) {
            uint8_t bytes[256];
            const ssize_t n = ::read(pty_.MasterFd(), bytes, sizeof bytes);
            if (n > 0)
                Take(bytes, static_cast<std::size_t>(n), readAt);
        }
    }
}

void ScriptedPeer::Take(const uint8_t* bytes, std::size_t count, Clock::time_point readAt)
{
    if (pending_.empty())
        pendingSince_ = readAt;
    pending_.insert(pending_.end(), bytes, bytes + count);
    // Needs address and function before a length is known; an unknown function drops just the
    // first byte, so the scan slides one byte at a time until it finds a known request.
    while (!stopping_ && pending_.size() > FunctionIndex) {
        const uint8_t address = pending_[AddressIndex];
        const uint8_t function = pending_[FunctionIndex];
        const std::size_t length = RequestLength(function);
        if (length == UnknownRequest) {
            pending_.erase(pending_.begin());
            continue;
        }
        // A partial request waits for the next read, keeping pendingSince_ from its first byte.
        if (pending_.size() < length)
            return;
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(length));
        const Clock::time_point requestAt = pendingSince_;
        pendingSince_ = readAt;   // what is left came with this read at the latest
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++requests_[function];
            addresses_.push_back(address);
            // Gaps are measured only from a reply's start, so requests before the first reply
            // leave none.
            if (replied_)
                gaps_.push_back(requestAt - lastReplyAt_);
        }
        // The request is counted before it is answered, and Answer's pause holds up any further
        // requests.
        Answer(script_(address, function, ++sequence_), requestAt);
    }
}

void ScriptedPeer::Answer(const PeerReply& reply, Clock::time_point requestAt)
{
    // An empty reply is skipped without waiting for its delay.
    if (reply.bytes.empty() || !PauseUntil(requestAt + reply.delay))
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        replied_ = true;
        lastReplyAt_ = Clock::now();
    }
    pty_.Send(reply.bytes);
}

bool ScriptedPeer::PauseUntil(Clock::time_point until)
{
    pollfd stop{stopPipe_[0], POLLIN, 0};
    for (;;) {
        const timespec left = ToTimespec(until - Clock::now());
        // Waits on the stop pipe alone: a timeout means the delay has passed, while a stop byte or
        // any error other than EINTR sets stopping_, which ends both Take's loop and Run's.
        const int ready = ::ppoll(&stop, 1, &left, nullptr);
        if (ready == 0)
            return true;
        if (ready > 0 || errno != EINTR) {
            stopping_ = true;
            return false;
        }
    }
}
