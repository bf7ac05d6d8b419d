#pragma once
// A pseudo-terminal put between the program and the simulated module. It passes every byte on
// at once, both ways, and notes when each request from the program reached it: the module's
// own view of the program's timing, taken without touching the module.
//
// Threads: Start and Stop belong to one controlling thread; what it noted is read after Stop.
#include "tools/sim/UniqueFd.h"
#include "tools/sim/WakePipe.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

class LineTap {
public:
    using Clock = std::chrono::steady_clock;

    LineTap() = default;
    ~LineTap();
    LineTap(const LineTap&) = delete;
    LineTap& operator=(const LineTap&) = delete;

    // Opens the program's side and the module's device, then starts passing bytes.
    bool Start(const std::string& modulePath);
    void Stop();
    const std::string& Error() const { return error_; }
    // What the program opens as its serial device.
    const std::string& HostPath() const { return hostPath_; }
    // When each request began, oldest first.
    const std::vector<Clock::time_point>& RequestStarts() const { return requestStarts_; }
    // For each request, when the last byte from the module after it passed; a default
    // time_point where none came.
    const std::vector<Clock::time_point>& ReplyEnds() const { return replyEnds_; }
    // The longest silence inside one reply as the program got it: the module's pacing and the
    // tap's own delays together.
    Clock::duration LongestReplySilence() const { return longestReplySilence_; }

private:
    bool Fail(const std::string& what);
    void Run();
    bool Pass(int from, int to);
    void NoteHostBytes(Clock::time_point now);
    void NoteModuleBytes(Clock::time_point now);

    std::string error_;
    std::string hostPath_;
    UniqueFd hostMaster_;
    UniqueFd hostSlaveKeepAlive_;  // keeps the line up while the program closes and reopens it
    UniqueFd module_;
    WakePipe wake_;
    std::atomic<bool> stopRequested_{false};

    // Tap thread only, until Stop.
    std::vector<Clock::time_point> requestStarts_;
    std::vector<Clock::time_point> replyEnds_;
    Clock::time_point lastHostByte_{};
    Clock::time_point lastModuleByte_{};
    Clock::duration longestReplySilence_{};

    std::thread thread_;  // last: joined before anything it uses goes
};
