#pragma once
// One COM port, opened exclusively, moving bytes in bounded blocking transfers. One interface,
// one implementation per system, chosen by the build: transport/posix/CSerialPosix.cpp
// (termios, poll()), transport/win32/CSerialWin32.cpp (overlapped Win32 I/O and the driver's
// own time-outs); what both share is in transport/CSerialCommon.cpp. Nothing above the port
// knows which one runs.
//
// Contract for callers (where Windows differs, it says so):
//  - Open opens the device path it was given (SetDevicePath); it knows no COM numbers. It
//    refuses a port that another program holds (its lock, or its exclusive mode, which root's
//    open would pass), and a link a killed simulator left behind (transport/LineIdentity).
//  - Reopen opens the same path again after a fault closed the port, but only onto the line
//    the last good open reached there (transport/LineIdentity: a stable name such as
//    /dev/ttyUSB0 reaches an adapter plugged back in, a simulator's link the terminal its
//    running simulator serves, a link of the user's own or a /dev/pts path the same device or
//    nothing); a name that leads elsewhere now fails with kind LineGone, left untouched.
//    Open starts afresh: it measures a later Reopen, nothing before it.
//    Windows: a COM name is the system's own and stays with its adapter (\\.\COMn, see
//    transport/win32/Win32DevicePath.h); Reopen opens it again, and the system refuses a port
//    another program holds.
//  - Close gives the line back as the open found it: its termios settings and the DTR and RTS
//    lines, unless the line hung up meanwhile or someone else has changed its settings since.
//  - Read returns true when the transfer ended without error, also when fewer bytes
//    than requested arrived before the time-outs; bytesRead says how many did (on a failure,
//    how many came before it: the observer has seen them too).
//    A short read leaves a "Only ... received" text in LastError().
//  - Read ends as soon as the requested bytes are in: it sleeps only while the bytes before
//    the last can still be crossing the line at its baud rate, and waits for the last one
//    with poll(), so a reply at line speed is seen complete when its last byte lands. It also
//    ends once the line stayed silent for the read interval time-out after a byte (the
//    interval clock starts with the first byte), and after the read total time-out in all
//    (PortTimeouts: a constant plus so much per requested byte). Windows: the driver keeps
//    these time-outs (SetCommTimeouts) and ends the read itself, in one ReadFile.
//  - Write returns true only when every byte went out. It hands the bytes to the driver
//    straight away and waits only while the driver's queue is full, at most the write total
//    time-out in all.
//  - No system call per byte: a reply trickling in at line speed costs a read a wait for the
//    first byte, sleeps (none longer than the interval time-out) while all but the last cross
//    the line, and a wait for the last; a write the driver takes at once is one write() call
//    and no wait.
//  - ReadUntilQuiet takes what the line brings until it has been quiet for a given time,
//    counted from the last byte received or sent on this port (LastLineActivity), or from a
//    given moment if that is later: the silence a frame must keep from the one before it.
//  - Transfers are cut to MaxTransferBytes.
//  - One thread transfers at a time; Close may be called from another thread and
//    waits until no transfer holds the port.
//  - Failures never throw: they are return values, with LastFailure() (kind, errno and text)
//    kept for asking later.
//  - A LineObserver set with SetLineObserver sees every byte moved, on the transfer's thread:
//    what each Write sent and each read() took, as it happens.

#include "transport/LineObserver.h"
#include "transport/PortError.h"
#include "transport/PortTimeouts.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#ifndef _WIN32
#include "platform/UniqueFd.h"
#include "transport/LineIdentity.h"

#include <termios.h>
#endif

class CSerial {
public:
    static constexpr unsigned MaxTransferBytes = 1024;
    static constexpr uint32_t InitialBaudRate = 19200;
    using Clock = std::chrono::steady_clock;

    CSerial();
    ~CSerial();
    CSerial(const CSerial&) = delete;
    CSerial& operator=(const CSerial&) = delete;

    bool Open();
    bool Reopen();
    void Close();
    bool Read(unsigned count, uint8_t* buffer, unsigned& bytesRead);
    bool Write(unsigned count, const uint8_t* data);
    // Reads what arrives until the line has been quiet for `quiet` since the later of its last
    // byte (LastLineActivity; a byte read here counts as arrived when it is read) and
    // `notBefore`, or until `count` bytes are in. Bytes already waiting in the driver are read
    // even when the line is quiet by then. Bounded: a line that never falls quiet ends it once
    // `count` bytes could have crossed it after that moment. False on a failure, with
    // bytesRead saying how many bytes came before it.
    bool ReadUntilQuiet(unsigned count, uint8_t* buffer, unsigned& bytesRead, Clock::time_point notBefore,
                        Clock::duration quiet);
    // When the last byte received arrived (was read), or the last byte written will have left
    // the line at the baud rate; the epoch before any.
    Clock::time_point LastLineActivity() const { return lastLineActivity_; }
    // Drops bytes that arrived unasked, unseen.
    void PurgeInput();

    bool IsOpen() const;
    // The text of the last failure or short transfer.
    std::string LastError() const;
    // The last failure with its kind and errno; kind None after a short transfer.
    PortError LastFailure() const;

    void SetDevicePath(std::string devicePath) { devicePath_ = std::move(devicePath); }
    const std::string& DevicePath() const { return devicePath_; }
    void SetBaudRate(uint32_t baudRate) { baudRate_ = baudRate; }
    uint32_t BaudRate() const { return baudRate_; }
    // Takes effect from the next transfer on; call while no transfer runs.
    void SetTimeouts(const PortTimeouts& timeouts) { timeouts_ = timeouts; }
    const PortTimeouts& Timeouts() const { return timeouts_; }
    // Call while no transfer runs; nullptr removes it.
    void SetLineObserver(LineObserver* observer) { observer_ = observer; }

private:
    // Both systems.
    void SetFailure(PortError failure);
    void SetShortTransferText(const char* verb, unsigned done, unsigned requested);

#ifdef _WIN32
    struct Win32Port;   // the handle, its events and the line as the open found it
    bool OpenLocked();
    bool Fail(const char* step, unsigned long code, PortErrorKind kind);
    // The settings' time-outs to the driver when they changed; with `firstByteWithin`, a read
    // that ends with its first byte or after that long instead. False with GetLastError set.
    bool ApplyTimeouts(std::optional<std::chrono::milliseconds> firstByteWithin = std::nullopt);
    // The same for a transfer: a failure is the transfer's, with its error set.
    bool ApplyTransferTimeouts(std::optional<std::chrono::milliseconds> firstByteWithin = std::nullopt);
    // One ReadFile of up to `count` bytes that the driver ends by its time-outs as applied, at
    // most `driverMs`; the bytes to the observer and the line's activity as they come. False on
    // a failure, with its error set.
    bool ReadPiece(unsigned count, uint8_t* buffer, unsigned long driverMs, unsigned& got);
    bool FailTransfer();
    void CloseLocked();
#else
    enum class Wait { Ready, TimedOut, Failed };
    Wait WaitFor(short events, int timeoutMs);
    Wait WaitUntil(short events, Clock::time_point until);
    enum class Take { Some, Nothing, Failed };
    void SetError(const char* step, int errnoValue);
    void SetError(const char* step, int errnoValue, PortErrorKind kind);
    bool OpenLocked(bool reopen);
    bool TakeDevice(int fd, const LineReached& reached);
    bool ConfigureLine(int fd);
    void GiveLineBack(int fd);
    bool FailTransfer();
    // The transfer loops: false on a failure (with its error set), true when the transfer
    // ended, whole or cut short by its time-outs; `got` and `sent` say how far it came.
    bool ReceiveInto(int fd, unsigned count, uint8_t* buffer, unsigned& got);
    bool ReceiveUntilQuiet(int fd, unsigned count, uint8_t* buffer, unsigned& got, Clock::time_point notBefore,
                           Clock::duration quiet);
    // One read() of what waits in the driver into buffer + got; a failure with its error set.
    // `polledReady`: the poll has just said there is input.
    Take TakeWaiting(int fd, unsigned count, uint8_t* buffer, unsigned& got, bool polledReady);
    // One read transfer: the port held, its descriptor checked, `count` cut to
    // MaxTransferBytes before `receive(fd, got)` runs; false (with the queues flushed) when it
    // failed.
    template <typename Receive>
    bool RunRead(unsigned& count, unsigned& bytesRead, Receive receive);
    bool SendFrom(int fd, unsigned count, const uint8_t* data, unsigned& sent);
    bool LetAllButTheLastArrive(unsigned missing, Clock::time_point deadline) const;
    void CloseLocked();
#endif

    // The line is always 8N1 without flow control; only the speed varies.
    std::string devicePath_;
    uint32_t baudRate_ = InitialBaudRate;
    PortTimeouts timeouts_;
    LineObserver* observer_ = nullptr;
    // The transfers' thread only.
    Clock::time_point lastLineActivity_{};

    // Held by a transfer for its whole length, and by Close, so that Close never
    // releases the port under a transfer.
    std::mutex transferMutex_;
#ifdef _WIN32
    std::unique_ptr<Win32Port> win32_;
    std::atomic<bool> open_{false};
#else
    std::atomic<int> fd_{-1};
    // Whether this program put the open device into exclusive mode; only then does it take
    // that mode off again (another holder's exclusivity is not ours to clear).
    bool madeExclusive_ = false;
    // The line as the open found it (termios, and the modem lines where the device has them),
    // and as the open left it; what Close gives back, and how it sees that nobody changed it since.
    std::optional<termios> foundSettings_;
    std::optional<int> foundModemLines_;
    std::optional<termios> ourSettings_;
    // What the last good open reached, and for a pseudo-terminal its device node, held while the
    // port is closed: the system takes the node away when the terminal ends, whether or not
    // the port saw it hang up, and may give its number to another program. A reopen's measure.
    std::optional<LineReached> line_;
    UniqueFd lineNode_;
#endif

    mutable std::mutex errorMutex_;
    PortError lastFailure_;
};
