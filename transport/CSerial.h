#pragma once
// One COM port, opened exclusively, moving bytes in bounded blocking transfers.
//
// Contract for callers:
//  - Read returns true when the transfer ended without error, also when fewer bytes
//    than requested arrived before the time-outs; bytesRead says how many did.
//    A short read leaves a "Only ... received" text in LastError().
//  - Write returns true only when every byte went out.
//  - Transfers are cut to MaxTransferBytes.
//  - One thread transfers at a time; Close may be called from another thread and
//    waits until no transfer holds the port.
//  - Failures never throw: they are return values, with LastError() kept for asking later.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

class CSerial {
public:
    static constexpr unsigned MaxTransferBytes = 1024;
    static constexpr int ReadIntervalTimeoutMs = 20;        // silence between two bytes ends a read
    static constexpr int ReadTotalTimeoutConstantMs = 1000; // whole read: constant ...
    static constexpr int ReadTotalTimeoutPerByteMs = 20;    // ... plus this per requested byte
    static constexpr int WriteTotalTimeoutConstantMs = 1000;
    static constexpr int WriteTotalTimeoutPerByteMs = 10;
    static constexpr int InitialBaudRate = 19200;
    using Clock = std::chrono::steady_clock;

    CSerial();
    virtual ~CSerial();
    CSerial(const CSerial&) = delete;
    CSerial& operator=(const CSerial&) = delete;

    bool Open();
    void Close();
    bool Read(unsigned count, uint8_t* buffer, unsigned& bytesRead);
    bool Write(unsigned count, const uint8_t* data);
    // Drops bytes that arrived unasked (a late reply to an earlier request, line noise).
    void PurgeInput();

    bool IsOpen() const;
    std::string LastError() const;

    void SetPortNumber(int portNumber) { portNumber_ = portNumber; }
    int PortNumber() const { return portNumber_; }
    void SetBaudRate(int baudRate) { baudRate_ = baudRate; }
    int BaudRate() const { return baudRate_; }

private:
    enum class Wait { Ready, TimedOut, Failed };
    Wait WaitFor(short events, int timeoutMs);
    void SetError(const char* step, int errnoValue);
    void SetErrorText(std::string text);
    void SetShortTransferText(const char* verb, unsigned done, unsigned requested);
    bool ConfigureLine(int fd);
    bool FailTransfer();
    void LetTheRestArrive(unsigned missing, Clock::time_point deadline) const;
    void CloseLocked();

    // The line is always 8N1 without flow control; only these two settings vary.
    int portNumber_ = 0;
    int baudRate_ = InitialBaudRate;

    // Held by a transfer for its whole length, and by Close, so that Close never
    // releases the descriptor under a transfer.
    std::mutex transferMutex_;
    std::atomic<int> fd_{-1};

    mutable std::mutex errorMutex_;
    std::string lastError_;
};
