#pragma once
// Appends lines to a file on a thread of its own, so that whoever hands them over never waits
// on the disk. Each line goes out in one write and is flushed to the disk (fdatasync) before
// the next: a crash or a power cut loses at most the line being written.
//
// The queue holds at most `queueLimit` lines. A line that finds it full is a failure like a
// failed write (the disk does not keep up), never a silent drop. So is a file that was removed
// or replaced under the writer. After the first failure nothing more is written: a line cut
// short by it is taken off again, so every line before it stays whole, and the failure is
// reported once, through `onFailure`, on the writer's thread. The line goes out through
// platform/WholeWrite, which takes off only bytes that are certainly the line's own at the
// file's end (another process may append to the same file); bytes it cannot be sure of stay,
// and the failure's reason says so.
//
// Write may be called from any thread; the destructor writes what is queued and joins. A pipe
// or device that takes nothing more (a FIFO nobody reads) does not hold the destructor up:
// what it does not take at once is dropped.
#include "platform/AppendPoint.h"
#include "platform/LineFile.h"
#include "platform/WakeEvent.h"

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct WriteFailure {
    int errnoValue = 0;   // 0 when no system call failed (a full queue, a removed file)
    std::string reason;   // "No space left on device", "the file was removed", ...
};

class LineFileWriter {
public:
    using Mode = LineFileMode;
    using FailureSink = std::function<void(const WriteFailure&)>;
    static constexpr std::size_t DefaultQueueLimit = 1000;

    // Opens `path` (creating it when missing); nullptr and `failure` filled when it cannot, also
    // at once when it is a pipe that nobody reads.
    static std::unique_ptr<LineFileWriter> Open(const std::string& path, Mode mode,
                                                FailureSink onFailure, WriteFailure& failure,
                                                std::size_t queueLimit = DefaultQueueLimit);
    ~LineFileWriter();
    LineFileWriter(const LineFileWriter&) = delete;
    LineFileWriter& operator=(const LineFileWriter&) = delete;

    // Queues `line` (its newline included); false once the writer has failed.
    bool Write(std::string line);

    // What the first line follows: nothing, whole lines, or a line cut short (by a crash).
    AppendPoint Start() const { return start_; }

private:
    LineFileWriter(int fd, std::string path, FailureSink onFailure, std::size_t queueLimit);
    void Run();
    bool WriteLine(const std::string& line);
    bool StillTheFile(WriteFailure& failure) const;
    void Fail(const WriteFailure& failure);

    const int fd_;
    const std::string path_;
    const FailureSink onFailure_;
    const std::size_t queueLimit_;
    const AppendPoint start_;
    WakeEvent stop_;   // notified by the destructor, for a write that waits for a pipe

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    bool stopping_ = false;
    bool failed_ = false;
    bool failureReported_ = false;

    std::thread thread_;   // last: started after everything it uses
};
