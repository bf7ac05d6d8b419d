#include "tools/sim/ModuleSimulator.h"

#include "platform/Timespec.h"
#include "tools/sim/LineTiming.h"

#include <cerrno>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
constexpr std::size_t ReadChunkBytes = 256;
constexpr int NoTimeout = -1;
// A paced reply is timed byte by byte; the kernel's default slack (50 us) would make each byte
// late by that much more than a wake-up costs. 1 ns is the least there is (0 means the default).
constexpr unsigned long PacingTimerSlackNs = 1;
} // namespace

ModuleSimulator::ModuleSimulator(SimulatorOptions options)
    : SimulatorShared(options.addresses, Clock::now()), ModuleAccess(*this, std::nullopt),
      options_(std::move(options))
{
}

ModuleSimulator::~ModuleSimulator()
{
    Stop();
}

bool ModuleSimulator::Start()
{
    if (thread_.joinable()) {
        error_ = "already running";
        return false;
    }
    if (options_.baudRate <= 0) {
        error_ = "baud rate must be positive";
        return false;
    }
    error_ = AddressListError(options_.addresses);
    if (!error_.empty())
        return false;
    if (!wake_.Open()) {
        error_ = "cannot create the wake-up pipe";
        return false;
    }
    if (!pty_.Open(options_.linkPath)) {
        error_ = pty_.Error();
        return false;
    }
    slavePath_ = pty_.SlavePath();
    linkPath_ = pty_.LinkPath();
    framer_ = RequestFramer{};  // nothing left over from an earlier run
    stopRequested_ = false;
    unplugRequested_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        lineOpen_ = true;
    }
    thread_ = std::thread(&ModuleSimulator::Run, this);
    return true;
}

void ModuleSimulator::Stop()
{
    if (thread_.joinable()) {
        stopRequested_ = true;
        wake_.Notify();
        thread_.join();
    }
    CloseLine();
}

void ModuleSimulator::Unplug()
{
    if (!thread_.joinable()) {
        CloseLine();
        return;
    }
    unplugRequested_ = true;
    wake_.Notify();
    std::unique_lock<std::mutex> lock(mutex);
    lineClosed_.wait(lock, [this] { return !lineOpen_; });
}

void ModuleSimulator::CloseLine()
{
    pty_.Close();
    std::lock_guard<std::mutex> lock(mutex);
    lineOpen_ = false;
    lineClosed_.notify_all();
}

void ModuleSimulator::Run()
{
    if (options_.paceLine)
        ::prctl(PR_SET_TIMERSLACK, PacingTimerSlackNs);
    const int gapMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(FrameGap(options_.baudRate)).count());
    while (!stopRequested_) {
        if (unplugRequested_.exchange(false))
            CloseLine();
        // After an unplug the master is -1, which poll() skips: only a stop can come.
        pollfd fds[2] = {{wake_.Fd(), POLLIN, 0}, {pty_.MasterFd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, framer_.HasPartialFrame() ? gapMs : NoTimeout);
        // A reply's timing starts when its request is here, not when we are done with it.
        const Clock::time_point arrivedAt = Clock::now();
        if (ready < 0 && errno != EINTR)
            break;
        if (ready == 0) {
            if (auto frame = framer_.Silence())
                HandleFrame(*frame, arrivedAt);
            continue;
        }
        if (fds[0].revents & POLLIN)
            wake_.Drain();
        if (fds[1].revents & POLLIN)
            ReadLine(arrivedAt);
        else if (fds[1].revents & (POLLHUP | POLLERR))
            CloseLine();  // the line broke under us; nothing more will come
    }
    // Also after poll() itself failed: a module that no longer answers is better gone.
    CloseLine();
}

void ModuleSimulator::ReadLine(Clock::time_point arrivedAt)
{
    uint8_t bytes[ReadChunkBytes];
    const ssize_t n = ::read(pty_.MasterFd(), bytes, sizeof bytes);
    if (n <= 0)
        return;  // EAGAIN or EINTR: nothing after all
    if (observer_ != nullptr)
        observer_->Received(bytes, static_cast<std::size_t>(n));
    for (const Frame& frame : framer_.Push(bytes, static_cast<std::size_t>(n)))
        HandleFrame(frame, arrivedAt);
}

void ModuleSimulator::HandleFrame(const Frame& request, Clock::time_point arrivedAt)
{
    if (!HasValidCrc(request))
        return;
    SimulatedBus::Outcome outcome;
    {
        std::lock_guard<std::mutex> lock(mutex);
        outcome = bus.Take(request, Clock::now(), options_.baudRate);
    }
    // Told before the reply goes out, so that whoever has the reply has heard the notice too.
    if (options_.notice)
        for (const std::string& notice : outcome.notices)
            options_.notice(notice);
    for (const LineReply& transmission : outcome.line)
        Transmit(transmission, request.size(), arrivedAt);
}

void ModuleSimulator::Transmit(const LineReply& reply, std::size_t requestBytes,
                               Clock::time_point arrivedAt)
{
    const int baud = options_.baudRate;
    auto start = arrivedAt + reply.delay;
    if (!options_.paceLine) {
        if (PauseUntil(start))
            WriteToLine(reply.bytes.data(), reply.bytes.size());
        return;
    }
    // The request reached us at once over the pty; on a real line its last byte would only
    // arrive after the whole request had crossed it.
    start += LineTime(requestBytes, baud);
    for (std::size_t i = 0; i < reply.bytes.size(); ++i) {
        // Byte i is complete at the far end one byte time after byte i-1.
        if (!PauseUntil(start + LineTime(i + 1, baud)))
            return;
        WriteToLine(&reply.bytes[i], 1);
    }
}

bool ModuleSimulator::PauseUntil(Clock::time_point until)
{
    // A stop or unplug ends the pause early, and the reply with it.
    pollfd wake{wake_.Fd(), POLLIN, 0};
    for (;;) {
        const auto left = until - Clock::now();
        if (left <= Clock::duration::zero())
            return true;
        const timespec timeout = ToTimespec(left);
        const int ready = ::ppoll(&wake, 1, &timeout, nullptr);
        if (ready > 0)
            return false;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

void ModuleSimulator::WriteToLine(const uint8_t* bytes, std::size_t count)
{
    std::size_t sent = 0;
    while (sent < count) {
        const ssize_t n = ::write(pty_.MasterFd(), bytes + sent, count - sent);
        if (n > 0) {
            if (observer_ != nullptr)
                observer_->Sent(bytes + sent, static_cast<std::size_t>(n));
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;  // nobody reads and the line is full, or it is gone: the bytes are lost
        }
    }
}
