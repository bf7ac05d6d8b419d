// The port on Windows: a COM device opened for overlapped I/O, its time-outs kept by the driver
// (SetCommTimeouts), each transfer one ReadFile or WriteFile and one wait for its event. Nothing
// here asks the driver for events (WaitCommEvent) or uses the MAXDWORD read time-out modes:
// Wine models neither on a pseudo-terminal as Windows does, and the transfers need neither.
#include "transport/CSerial.h"

#include "platform/win32/UniqueHandle.h"
#include "transport/LineTime.h"
#include "transport/PortText.h"
#include "transport/win32/Win32DevicePath.h"
#include "transport/win32/Win32Error.h"

#include <windows.h>

#include <algorithm>

namespace {
// The Win32 steps the failures name.
constexpr const char* StepOpen = "OpenCom";
constexpr const char* StepTimeouts = "SetCommtimeouts";   // the time-outs and the driver's queues
constexpr const char* StepLineState = "SetCommState";
constexpr const char* StepEvent = "CreateEvent";
constexpr const char* StepRead = "ReadFile";
constexpr const char* StepWrite = "WriteFile";
constexpr const char* StepResult = "GetOverlappedResult";
constexpr const char* StepWait = "WaitForSingleObject";

// The driver ends every transfer by its time-outs; the wait for it gives it this much more
// before it cancels the transfer as hung (a driver that lost its device without a word).
constexpr DWORD DriverGraceMs = 1000;

DWORD Ms(std::chrono::milliseconds duration)
{
    return static_cast<DWORD>(std::max<long long>(0, duration.count()));
}

// The port's time-outs as the driver takes them. A total read time-out of 0 would mean none
// at all on Windows (a read waiting for ever), where it means "what is there now" to the
// caller: it becomes 1 ms.
COMMTIMEOUTS DriverTimeouts(const PortTimeouts& t)
{
    COMMTIMEOUTS driver{};
    driver.ReadIntervalTimeout = Ms(t.readInterval);
    driver.ReadTotalTimeoutMultiplier = Ms(t.readTotalPerByte);
    driver.ReadTotalTimeoutConstant = std::max<DWORD>(1, Ms(t.readTotalConstant));
    driver.WriteTotalTimeoutMultiplier = Ms(t.writeTotalPerByte);
    driver.WriteTotalTimeoutConstant = Ms(t.writeTotalConstant);
    return driver;
}

bool SameTimeouts(const COMMTIMEOUTS& a, const COMMTIMEOUTS& b)
{
    return a.ReadIntervalTimeout == b.ReadIntervalTimeout &&
           a.ReadTotalTimeoutMultiplier == b.ReadTotalTimeoutMultiplier &&
           a.ReadTotalTimeoutConstant == b.ReadTotalTimeoutConstant &&
           a.WriteTotalTimeoutMultiplier == b.WriteTotalTimeoutMultiplier &&
           a.WriteTotalTimeoutConstant == b.WriteTotalTimeoutConstant;
}

PortError StepFailure(const char* step, DWORD code, PortErrorKind kind)
{
    return PortError{kind, static_cast<int>(code), StepFailureText(step, Win32ErrorMessage(code))};
}

// How one overlapped transfer ended: `ended` when it completed, whole or cut short by the
// driver's time-outs, with `moved` bytes; otherwise `failure` says why.
struct Outcome {
    bool ended = false;
    DWORD moved = 0;
    PortError failure;
};

// Starts a transfer with `start` (a ReadFile or WriteFile on `request`) and waits for it to end,
// at most `waitMs`. Whatever happens, the request has ended when this returns: its record and
// the caller's buffer are no longer the driver's.
template <class Start>
Outcome RunTransfer(HANDLE port, HANDLE event, DWORD waitMs, const char* step, Start start)
{
    // Abort-on-error is on: a line error left from before would fail this transfer.
    ::ClearCommError(port, nullptr, nullptr);
    OVERLAPPED request{};
    request.hEvent = event;
    Outcome outcome;
    if (start(&request, &outcome.moved)) {
        outcome.ended = true;
        return outcome;
    }
    DWORD code = ::GetLastError();
    if (code != ERROR_IO_PENDING) {
        outcome.failure = StepFailure(step, code, TransferFailureKindOfWin32(code));
        return outcome;
    }
    const DWORD waited = ::WaitForSingleObject(event, waitMs);
    if (waited != WAIT_OBJECT_0) {
        code = waited == WAIT_TIMEOUT ? WAIT_TIMEOUT : ::GetLastError();
        ::CancelIo(port);
        ::GetOverlappedResult(port, &request, &outcome.moved, TRUE);
        outcome.failure = StepFailure(StepWait, code, waited == WAIT_TIMEOUT ? PortErrorKind::Io : PortErrorKindOfWin32(code));
        return outcome;
    }
    if (::GetOverlappedResult(port, &request, &outcome.moved, TRUE)) {
        outcome.ended = true;
        return outcome;
    }
    code = ::GetLastError();
    // A read that its total time-out ended with nothing in completes with success and no bytes
    // on Windows; Wine ends it with ERROR_TIMEOUT. Either way the read ended, it did not fail.
    outcome.ended = code == ERROR_TIMEOUT;
    if (!outcome.ended)
        outcome.failure = StepFailure(StepResult, code, TransferFailureKindOfWin32(code));
    return outcome;
}
} // namespace

struct CSerial::Win32Port {
    UniqueHandle port;
    UniqueHandle readEvent;    // each transfer's OVERLAPPED record signals its own event
    UniqueHandle writeEvent;
    COMMTIMEOUTS applied{};    // what the driver has now
    // The line as the open found it, given back by Close unless the line hung up.
    std::optional<DCB> foundState;
    std::optional<COMMTIMEOUTS> foundTimeouts;
    bool hungUp = false;
};

CSerial::CSerial() = default;

CSerial::~CSerial()
{
    Close();
}

bool CSerial::IsOpen() const
{
    return open_.load();
}

bool CSerial::Fail(const char* step, unsigned long code, PortErrorKind kind)
{
    SetFailure(StepFailure(step, code, kind));
    return false;
}

bool CSerial::Open()
{
    Close();
    std::lock_guard<std::mutex> lock(transferMutex_);
    if (OpenLocked())
        return true;
    CloseLocked();
    return false;
}

// A COM name stays with its adapter (the system gives a device its number back when it is
// plugged in again), so a reopen is an open of the same name.
bool CSerial::Reopen()
{
    return Open();
}

bool CSerial::OpenLocked()
{
    win32_ = std::make_unique<Win32Port>();
    Win32Port& w = *win32_;
    // No sharing: Windows opens a COM port for one handle, and refuses the next one.
    w.port = UniqueHandle(::CreateFileW(Win32DevicePath(devicePath_).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED,
                                        nullptr));
    if (!w.port.Valid()) {
        const DWORD code = ::GetLastError();
        return Fail(StepOpen, code, PortErrorKindOfWin32(code));
    }
    // Manual reset, not signalled: each transfer's request sets its event when it ends.
    w.readEvent = UniqueHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    w.writeEvent = UniqueHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!w.readEvent.Valid() || !w.writeEvent.Valid()) {
        const DWORD code = ::GetLastError();
        return Fail(StepEvent, code, PortErrorKindOfWin32(code));
    }
    COMMTIMEOUTS found{};
    if (::GetCommTimeouts(w.port.Get(), &found))
        w.foundTimeouts = found;
    // Driver queues as large as the longest transfer.
    if (!::SetupComm(w.port.Get(), MaxTransferBytes, MaxTransferBytes) || !ApplyTimeouts()) {
        const DWORD code = ::GetLastError();
        return Fail(StepTimeouts, code, PortErrorKindOfWin32(code));
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(w.port.Get(), &dcb)) {
        const DWORD code = ::GetLastError();
        return Fail(StepLineState, code, PortErrorKindOfWin32(code));
    }
    w.foundState = dcb;
    // 8N1, binary, no flow control of any kind, DTR and RTS held inactive; abort-on-error, so
    // that a line error fails the transfer it hits. Every byte value passes: no XON/XOFF, and
    // null bytes are kept.
    dcb.BaudRate = baudRate_;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fAbortOnError = TRUE;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    if (!::SetCommState(w.port.Get(), &dcb)) {
        const DWORD code = ::GetLastError();
        return Fail(StepLineState, code, PortErrorKindOfWin32(code));
    }
    // Bytes that reached the device before we owned it belong to nobody's request.
    ::PurgeComm(w.port.Get(), PURGE_RXCLEAR | PURGE_TXCLEAR);
    open_ = true;
    return true;
}

bool CSerial::ApplyTimeouts(std::optional<std::chrono::milliseconds> firstByteWithin)
{
    COMMTIMEOUTS wanted = DriverTimeouts(timeouts_);
    if (firstByteWithin) {
        wanted.ReadIntervalTimeout = 0;   // not used: one byte is asked for
        wanted.ReadTotalTimeoutMultiplier = 0;
        wanted.ReadTotalTimeoutConstant = std::max<DWORD>(1, Ms(*firstByteWithin));
    }
    if (win32_->applied.ReadTotalTimeoutConstant != 0 && SameTimeouts(wanted, win32_->applied))
        return true;
    COMMTIMEOUTS asked = wanted;
    if (!::SetCommTimeouts(win32_->port.Get(), &asked))
        return false;
    win32_->applied = wanted;
    return true;
}

bool CSerial::ApplyTransferTimeouts(std::optional<std::chrono::milliseconds> firstByteWithin)
{
    if (ApplyTimeouts(firstByteWithin))
        return true;
    const DWORD code = ::GetLastError();
    return Fail(StepTimeouts, code, TransferFailureKindOfWin32(code));
}

void CSerial::Close()
{
    std::lock_guard<std::mutex> lock(transferMutex_);
    CloseLocked();
}

// No transfer is pending here: each one waits for its request's end before it lets go.
void CSerial::CloseLocked()
{
    open_ = false;
    if (!win32_)
        return;
    Win32Port& w = *win32_;
    // The line as it was found: a line that hung up has nothing to give back.
    if (w.port.Valid() && !w.hungUp) {
        if (w.foundState)
            (void)::SetCommState(w.port.Get(), &*w.foundState);
        if (w.foundTimeouts)
            (void)::SetCommTimeouts(w.port.Get(), &*w.foundTimeouts);
    }
    win32_.reset();
}

bool CSerial::FailTransfer()
{
    // Whatever half a frame sits in the queues would only confuse the next exchange.
    ::ClearCommError(win32_->port.Get(), nullptr, nullptr);
    ::PurgeComm(win32_->port.Get(), PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    return false;
}

bool CSerial::ReadPiece(unsigned count, uint8_t* buffer, unsigned long driverMs, unsigned& got)
{
    const HANDLE port = win32_->port.Get();
    const Outcome outcome = RunTransfer(port, win32_->readEvent.Get(), driverMs + DriverGraceMs, StepRead,
                                        [&](OVERLAPPED* request, DWORD* moved) {
                                            return ::ReadFile(port, buffer, count, moved, request);
                                        });
    if (outcome.moved > 0) {
        lastLineActivity_ = Clock::now();
        if (observer_ != nullptr)
            observer_->Received(buffer, outcome.moved);
    }
    got += outcome.moved;
    if (outcome.ended)
        return true;
    win32_->hungUp = outcome.failure.kind == PortErrorKind::HungUp;
    SetFailure(outcome.failure);
    return false;
}

bool CSerial::Read(unsigned count, uint8_t* buffer, unsigned& bytesRead)
{
    bytesRead = 0;
    std::lock_guard<std::mutex> lock(transferMutex_);
    if (!open_)
        return Fail(StepRead, ERROR_INVALID_HANDLE, PortErrorKind::Other);
    if (!ApplyTransferTimeouts())
        return false;
    count = std::min(count, MaxTransferBytes);
    // The driver ends the read by its total time-out at the latest (the constant plus so much
    // per requested byte: 1000 ms + 20 ms a byte).
    const DWORD driverMs = Ms(timeouts_.readTotalConstant + timeouts_.readTotalPerByte * count);
    if (!ReadPiece(count, buffer, driverMs, bytesRead))
        return FailTransfer();
    if (bytesRead != count)
        SetShortTransferText("received", bytesRead, count);
    return true;
}

// What waits in the driver is taken at once, a quiet line or not; otherwise one byte is waited
// for until the line has been quiet long enough, and the rest that came with it taken after it.
// Each wait is one ReadFile that the driver ends (its total time-out), as every read is.
bool CSerial::ReadUntilQuiet(unsigned count, uint8_t* buffer, unsigned& bytesRead, Clock::time_point notBefore,
                             Clock::duration quiet)
{
    bytesRead = 0;
    std::lock_guard<std::mutex> lock(transferMutex_);
    if (!open_)
        return Fail(StepRead, ERROR_INVALID_HANDLE, PortErrorKind::Other);
    count = std::min(count, MaxTransferBytes);
    // A line that never falls quiet: as long as `count` bytes take on it after the quiet could
    // have begun.
    const auto giveUpAt = std::max(notBefore, Clock::now()) + quiet + ByteTime(baudRate_) * count;
    while (bytesRead < count) {
        COMSTAT waiting{};
        ::ClearCommError(win32_->port.Get(), nullptr, &waiting);
        const auto quietAt = std::min(std::max(notBefore, lastLineActivity_) + quiet, giveUpAt);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(quietAt - Clock::now());
        if (waiting.cbInQue == 0 && left.count() <= 0)
            return true;
        const unsigned ask = waiting.cbInQue > 0 ? std::min<unsigned>(waiting.cbInQue, count - bytesRead) : 1;
        const std::chrono::milliseconds within = waiting.cbInQue > 0 ? std::chrono::milliseconds(1) : left;
        if (!ApplyTransferTimeouts(within))
            return FailTransfer();
        if (!ReadPiece(ask, buffer + bytesRead, Ms(within), bytesRead))
            return FailTransfer();
    }
    return true;
}

bool CSerial::Write(unsigned count, const uint8_t* data)
{
    std::lock_guard<std::mutex> lock(transferMutex_);
    if (!open_)
        return Fail(StepWrite, ERROR_INVALID_HANDLE, PortErrorKind::Other);
    if (!ApplyTransferTimeouts())
        return false;
    count = std::min(count, MaxTransferBytes);
    // The constant plus so much per byte for the whole write (1000 ms + 10 ms).
    const DWORD driverMs = Ms(timeouts_.writeTotalConstant + timeouts_.writeTotalPerByte * count);
    const HANDLE port = win32_->port.Get();
    const Outcome outcome = RunTransfer(port, win32_->writeEvent.Get(), driverMs + DriverGraceMs, StepWrite,
                                        [&](OVERLAPPED* request, DWORD* moved) {
                                            return ::WriteFile(port, data, count, moved, request);
                                        });
    if (outcome.moved > 0) {
        // Its last byte leaves the line a line time after the driver took it.
        lastLineActivity_ = Clock::now() + ByteTime(baudRate_) * outcome.moved;
        if (observer_ != nullptr)
            observer_->Sent(data, outcome.moved);
    }
    if (!outcome.ended) {
        win32_->hungUp = outcome.failure.kind == PortErrorKind::HungUp;
        SetFailure(outcome.failure);
        return FailTransfer();
    }
    if (outcome.moved != count) {
        SetShortTransferText("written", outcome.moved, count);
        // The part that went out is half a frame: the rest must not follow it later.
        return FailTransfer();
    }
    return true;
}

void CSerial::PurgeInput()
{
    std::lock_guard<std::mutex> lock(transferMutex_);
    if (open_)
        ::PurgeComm(win32_->port.Get(), PURGE_RXCLEAR);
}
