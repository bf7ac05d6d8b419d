#include "transport/CSerial.h"

#include "platform/Timespec.h"
#include "transport/DeviceName.h"
#include "transport/LineTime.h"
#include "transport/PortText.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// The system calls the failures name.
constexpr const char* StepOpen = "open";
constexpr const char* StepLock = "flock";
constexpr const char* StepGetLine = "tcgetattr";
constexpr const char* StepSetLine = "tcsetattr";
constexpr const char* StepRead = "read";
constexpr const char* StepWrite = "write";
constexpr const char* StepWait = "poll";

// Another program holds the device in exclusive mode (which root's open passes).
bool AlreadyExclusive(int fd)
{
    int exclusive = 0;
    return ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

bool BaudToSpeed(uint32_t baud, speed_t& speed)
{
    static constexpr struct { uint32_t baud; speed_t speed; } Rates[] = {
        {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
        {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
        {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const auto& r : Rates) {
        if (r.baud == baud) {
            speed = r.speed;
            return true;
        }
    }
    return false;
}

// Rounded up, so that a time-out never ends before its stated length.
int MillisecondsLeft(CSerial::Clock::time_point deadline)
{
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - CSerial::Clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

// The far end went away: an unplugged adapter, a pseudo-terminal whose other end closed.
bool HasHungUp(int fd)
{
    pollfd p{fd, 0, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
}

// A terminal that hung up (an unplugged adapter, a closed far end) fails transfers with EIO,
// as a failing device does; its poll tells the two apart.
PortErrorKind TransferFailureKind(int fd, int errnoValue)
{
    if (errnoValue == EIO && HasHungUp(fd))
        return PortErrorKind::HungUp;
    return PortErrorKindOf(errnoValue);
}

// DTR and RTS held inactive. A pseudo-terminal or a plain UART driver without modem lines
// rejects the ioctl; that is no reason to refuse the port.
void DropModemLines(int fd)
{
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(fd, TIOCMBIC, &lines);
}

// DTR and RTS as `lines` (from TIOCMGET) had them.
void SetModemLines(int fd, int lines)
{
    int raise = lines & (TIOCM_DTR | TIOCM_RTS);
    int drop = ~lines & (TIOCM_DTR | TIOCM_RTS);
    (void)::ioctl(fd, TIOCMBIS, &raise);
    (void)::ioctl(fd, TIOCMBIC, &drop);
}

bool SameSettings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc)) &&
           ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}
} // namespace

CSerial::CSerial() = default;

CSerial::~CSerial()
{
    Close();
}

bool CSerial::IsOpen() const
{
    return fd_.load() >= 0;
}

void CSerial::SetError(const char* step, int errnoValue)
{
    SetError(step, errnoValue, PortErrorKindOf(errnoValue));
}

void CSerial::SetError(const char* step, int errnoValue, PortErrorKind kind)
{
    SetFailure(PortError{kind, errnoValue, StepFailureText(step, std::strerror(errnoValue))});
}

bool CSerial::Open()
{
    Close();
    std::lock_guard<std::mutex> lock(transferMutex_);
    return OpenLocked(false);
}

bool CSerial::Reopen()
{
    Close();
    std::lock_guard<std::mutex> lock(transferMutex_);
    return OpenLocked(true);
}

bool CSerial::OpenLocked(bool reopen)
{
    LineReached reached;
    if (!Reach(devicePath_, reached)) {
        SetError(StepOpen, errno);
        return false;
    }
    const bool sameName = reopen && line_ && line_->path == devicePath_;
    const std::string refusal = RefusalToOpen(reached, sameName ? &*line_ : nullptr, NodeRemoved(lineNode_));
    if (!refusal.empty()) {
        SetFailure(PortError{PortErrorKind::LineGone, ENODEV, refusal});
        return false;
    }
    const int fd = ::open(devicePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetError(StepOpen, errno);
        return false;
    }
    fd_ = fd;
    if (!TakeDevice(fd, reached) || !ConfigureLine(fd)) {
        CloseLocked();
        return false;
    }
    DropModemLines(fd);
    // Bytes that reached the device before we owned it belong to nobody's request.
    ::tcflush(fd, TCIOFLUSH);
    line_ = reached;
    lineNode_ = reached.pseudoTerminal ? HoldNode(reached.target) : UniqueFd();
    return true;
}

// Makes the device ours alone, or fails leaving it as it was.
bool CSerial::TakeDevice(int fd, const LineReached& reached)
{
    // The name may have been turned elsewhere between the look and the open.
    struct stat opened {};
    const bool moved = ::fstat(fd, &opened) != 0 || opened.st_rdev != reached.device ||
                       (reached.claim == ClaimState::Held && ClaimOn(devicePath_) != ClaimState::Held);
    if (moved) {
        SetFailure(PortError{PortErrorKind::LineGone, ENODEV,
                             PrintableDeviceName(devicePath_) + " changed while it was opened; it is left alone"});
        return false;
    }
    // Another program holding the port makes the lock fail: the port is ours alone or not at
    // all. TIOCEXCL keeps out programs that do not take the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        SetError(StepLock, errno == EWOULDBLOCK ? EBUSY : errno);
        return false;
    }
    // Exclusive mode keeps out all but root; root keeps out too, as the others are told.
    if (AlreadyExclusive(fd)) {
        SetError(StepOpen, EBUSY);
        return false;
    }
    madeExclusive_ = ::ioctl(fd, TIOCEXCL) == 0;
    return true;
}

bool CSerial::ConfigureLine(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        SetError(StepGetLine, errno);
        return false;
    }
    foundSettings_ = tio;
    int lines = 0;
    if (::ioctl(fd, TIOCMGET, &lines) == 0)
        foundModemLines_ = lines;
    speed_t speed{};
    if (!BaudToSpeed(baudRate_, speed)) {
        SetError(StepSetLine, EINVAL);
        return false;
    }
    // Raw bytes: no echo, no line editing, no CR/LF translation, no XON/XOFF.
    ::cfmakeraw(&tio);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    // Reads never block in the driver: poll() provides the time-outs.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 ||
        ::tcsetattr(fd, TCSANOW, &tio) != 0) {
        SetError(StepSetLine, errno);
        return false;
    }
    // As the driver took them: it may have left out what the device cannot do.
    termios taken{};
    if (::tcgetattr(fd, &taken) == 0)
        ourSettings_ = taken;
    return true;
}

void CSerial::Close()
{
    std::lock_guard<std::mutex> lock(transferMutex_);
    CloseLocked();
}

// Only a line still as we left it is given back: a hung-up line has nothing to give back (and a
// pseudo-terminal that hung up is gone for good), and settings someone else made since are theirs.
void CSerial::GiveLineBack(int fd)
{
    if (HasHungUp(fd))
        return;
    termios now{};
    if (ourSettings_ && (::tcgetattr(fd, &now) != 0 || !SameSettings(now, *ourSettings_)))
        return;
    (void)::tcsetattr(fd, TCSANOW, &*foundSettings_);
    if (foundModemLines_)
        SetModemLines(fd, *foundModemLines_);
}

void CSerial::CloseLocked()
{
    const int fd = fd_.exchange(-1);
    if (fd < 0)
        return;
    if (foundSettings_)
        GiveLineBack(fd);
    foundSettings_.reset();
    foundModemLines_.reset();
    ourSettings_.reset();
    // Exclusive mode outlives our descriptor when someone else keeps the device open.
    if (madeExclusive_)
        (void)::ioctl(fd, TIOCNXCL);
    madeExclusive_ = false;
    ::close(fd);
}

CSerial::Wait CSerial::WaitFor(short events, int timeoutMs)
{
    return WaitUntil(events, Clock::now() + std::chrono::milliseconds(timeoutMs));
}

CSerial::Wait CSerial::WaitUntil(short events, Clock::time_point until)
{
    pollfd p{fd_.load(), events, 0};
    for (;;) {
        const timespec left = ToTimespec(until - Clock::now());
        const int r = ::ppoll(&p, 1, &left, nullptr);
        if (r > 0)
            break;
        if (r == 0)
            return Wait::TimedOut;
        if (errno != EINTR) {
            SetError(StepWait, errno);
            return Wait::Failed;
        }
    }
    if (p.revents & events)
        return Wait::Ready;
    // Hang-up or error without data: the device went away (an unplugged adapter).
    const char* step = events == POLLIN ? StepRead : StepWrite;
    if (p.revents & POLLNVAL)
        SetError(step, EBADF);
    else
        SetError(step, EIO, PortErrorKind::HungUp);
    return Wait::Failed;
}

bool CSerial::FailTransfer()
{
    // Whatever half a frame sits in the queues would only confuse the next exchange.
    ::tcflush(fd_.load(), TCIOFLUSH);
    return false;
}

// Sleeps while all but the last of the `missing` bytes can still be crossing the line, so
// that a reply trickling in at line speed costs a few system calls rather than one wake-up a
// byte; returns whether it slept. The last byte is left to the poll, which wakes as it lands:
// a sleep for it would end a byte time after it, not when it arrives. Never longer than the
// interval time-out, so that a line falling silent meanwhile still ends the read in time.
bool CSerial::LetAllButTheLastArrive(unsigned missing, Clock::time_point deadline) const
{
    if (missing < 2)
        return false;
    const auto lineTime = ByteTime(baudRate_) * (missing - 1);
    const auto rest = std::min<Clock::duration>({lineTime, timeouts_.readInterval, deadline - Clock::now()});
    if (rest <= Clock::duration::zero())
        return false;
    std::this_thread::sleep_for(rest);
    return true;
}

template <typename Receive>
bool CSerial::RunRead(unsigned& count, unsigned& bytesRead, Receive receive)
{
    bytesRead = 0;
    std::lock_guard<std::mutex> lock(transferMutex_);
    const int fd = fd_.load();
    if (fd < 0) {
        SetError(StepRead, EBADF);
        return false;
    }
    count = std::min(count, MaxTransferBytes);
    unsigned got = 0;
    const bool ok = receive(fd, got);
    bytesRead = got;
    return ok || FailTransfer();
}

bool CSerial::Read(unsigned count, uint8_t* buffer, unsigned& bytesRead)
{
    if (!RunRead(count, bytesRead, [&](int fd, unsigned& got) { return ReceiveInto(fd, count, buffer, got); }))
        return false;
    if (bytesRead != count)
        SetShortTransferText("received", bytesRead, count);
    return true;
}

bool CSerial::ReadUntilQuiet(unsigned count, uint8_t* buffer, unsigned& bytesRead, Clock::time_point notBefore,
                             Clock::duration quiet)
{
    return RunRead(count, bytesRead, [&](int fd, unsigned& got) {
        return ReceiveUntilQuiet(fd, count, buffer, got, notBefore, quiet);
    });
}

CSerial::Take CSerial::TakeWaiting(int fd, unsigned count, uint8_t* buffer, unsigned& got, bool polledReady)
{
    const ssize_t n = ::read(fd, buffer + got, count - got);
    if (n > 0) {
        lastLineActivity_ = Clock::now();
        // As it comes: a wait for a quiet line may go on long after.
        if (observer_ != nullptr)
            observer_->Received(buffer + got, static_cast<std::size_t>(n));
        got += static_cast<unsigned>(n);
        return Take::Some;
    }
    // With no byte waiting a raw terminal (VMIN = VTIME = 0) reads 0; after the poll said there
    // was input, 0 is the end of file of a terminal that hung up.
    if (n == 0 && polledReady) {
        SetError(StepRead, EIO, PortErrorKind::HungUp);
        return Take::Failed;
    }
    if (n == 0 || errno == EAGAIN || errno == EINTR)
        return Take::Nothing;
    const int error = errno;
    SetError(StepRead, error, TransferFailureKind(fd, error));
    return Take::Failed;
}

bool CSerial::ReceiveInto(int fd, unsigned count, uint8_t* buffer, unsigned& got)
{
    // The whole read may take the constant plus so much per requested byte (1000 ms + 20 ms);
    // once the first byte is in, the interval's silence (20 ms) also ends it.
    const auto deadline = Clock::now() + timeouts_.readTotalConstant + timeouts_.readTotalPerByte * count;
    while (got < count) {
        int waitMs = MillisecondsLeft(deadline);
        if (got > 0)
            waitMs = std::min(waitMs, MillisecondsLeft(lastLineActivity_ + timeouts_.readInterval));
        const Wait w = WaitFor(POLLIN, waitMs);
        if (w == Wait::TimedOut)
            return true;
        if (w == Wait::Failed)
            return false;
        const Take taken = TakeWaiting(fd, count, buffer, got, true);
        if (taken == Take::Failed)
            return false;
        if (taken == Take::Nothing)
            continue;
        // After each sleep the bytes are due: take them without asking the poll first. Nothing
        // read (a pause on the line) goes back to the poll.
        while (LetAllButTheLastArrive(count - got, deadline)) {
            const Take more = TakeWaiting(fd, count, buffer, got, false);
            if (more == Take::Failed)
                return false;
            if (more == Take::Nothing)
                break;
        }
    }
    return true;
}

bool CSerial::ReceiveUntilQuiet(int fd, unsigned count, uint8_t* buffer, unsigned& got, Clock::time_point notBefore,
                                Clock::duration quiet)
{
    // A line that never falls quiet: as long as `count` bytes take on it after the quiet could
    // have begun.
    const auto giveUpAt = std::max(notBefore, Clock::now()) + quiet + ByteTime(baudRate_) * count;
    bool polledReady = false;
    while (got < count) {
        const Take taken = TakeWaiting(fd, count, buffer, got, polledReady);
        polledReady = false;
        if (taken == Take::Failed)
            return false;
        if (taken == Take::Some)
            continue;
        const auto quietAt = std::min(std::max(notBefore, lastLineActivity_) + quiet, giveUpAt);
        if (Clock::now() >= quietAt)
            return true;
        const Wait w = WaitUntil(POLLIN, quietAt);
        if (w == Wait::TimedOut)
            return true;
        if (w == Wait::Failed)
            return false;
        polledReady = true;
    }
    return true;
}

bool CSerial::Write(unsigned count, const uint8_t* data)
{
    std::lock_guard<std::mutex> lock(transferMutex_);
    const int fd = fd_.load();
    if (fd < 0) {
        SetError(StepWrite, EBADF);
        return false;
    }
    count = std::min(count, MaxTransferBytes);
    unsigned sent = 0;
    const bool ok = SendFrom(fd, count, data, sent);
    // Its last byte leaves the line a line time after the driver took it (an empty queue).
    if (sent > 0)
        lastLineActivity_ = Clock::now() + ByteTime(baudRate_) * sent;
    if (observer_ != nullptr && sent > 0)
        observer_->Sent(data, sent);
    if (!ok)
        return FailTransfer();
    if (sent != count) {
        SetShortTransferText("written", sent, count);
        // The part that went out is half a frame: the rest must not follow it later.
        return FailTransfer();
    }
    return true;
}

bool CSerial::SendFrom(int fd, unsigned count, const uint8_t* data, unsigned& sent)
{
    // The constant plus so much per byte for the whole write (1000 ms + 10 ms).
    const auto deadline = Clock::now() + timeouts_.writeTotalConstant + timeouts_.writeTotalPerByte * count;
    while (sent < count) {
        // Straight to the driver, whose queue takes a request at once as a rule.
        const ssize_t n = ::write(fd, data + sent, count - sent);
        if (n > 0) {
            sent += static_cast<unsigned>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            const int error = errno;
            SetError(StepWrite, error, TransferFailureKind(fd, error));
            return false;
        }
        // A full queue (a line held by flow control, a stalled adapter): wait for room.
        const Wait w = WaitFor(POLLOUT, MillisecondsLeft(deadline));
        if (w == Wait::TimedOut)
            return true;
        if (w == Wait::Failed)
            return false;
    }
    return true;
}

void CSerial::PurgeInput()
{
    std::lock_guard<std::mutex> lock(transferMutex_);
    const int fd = fd_.load();
    if (fd >= 0)
        ::tcflush(fd, TCIFLUSH);
}
