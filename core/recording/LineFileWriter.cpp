/*
 * Passes lines from any caller's thread to one writer thread. Write appends a line under the mutex
 * and wakes Run, which takes one line at a time and hands it to WriteLine outside the lock.
 * WriteLine writes the line, syncs it and checks that the path still names the file. Any failure
 * goes to Fail, which sets failed_ so that both Write and Run stop, and which calls onFailure_ for
 * the first failure only.
 */
#include "core/recording/LineFileWriter.h"

#include "platform/WholeWrite.h"

#include <cstring>
#include <unistd.h>

namespace {
WriteFailure SystemFailure(int errnoValue)
{
    return WriteFailure{errnoValue, std::strerror(errnoValue)};
}
} // namespace

std::unique_ptr<LineFileWriter> LineFileWriter::Open(const std::string& path, Mode mode,
                                                     FailureSink onFailure, WriteFailure& failure,
                                                     std::size_t queueLimit)
{
    int errnoValue = 0;
    const int fd = OpenLineFile(path, mode, errnoValue);
    if (fd < 0) {
        // errno as OpenLineFile left it; on this path no writer and no thread exist.
        failure = SystemFailure(errnoValue);
        return nullptr;
    }
    return std::unique_ptr<LineFileWriter>(new LineFileWriter(fd, path, std::move(onFailure), queueLimit));
}

LineFileWriter::LineFileWriter(int fd, std::string path, FailureSink onFailure, std::size_t queueLimit)
    : fd_(fd), path_(std::move(path)), onFailure_(std::move(onFailure)), queueLimit_(queueLimit),
      start_(AppendPointOf(fd))
{
    (void)stop_.Open();   // without it, a blocked pipe is waited for as long as it takes
    thread_ = std::thread(&LineFileWriter::Run, this);
}

LineFileWriter::~LineFileWriter()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so Run cannot miss it between testing its condition and waiting.
        stopping_ = true;
    }
    wake_.notify_all();
    // Wakes a WriteWhole blocked on a pipe. The join waits for Run to drain the queue, and close
    // comes after it so the thread never writes to a closed descriptor.
    stop_.Notify();
    thread_.join();
    ::close(fd_);
}

bool LineFileWriter::Write(std::string line)
{
    bool full = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_)
            return false;
        // With a limit of 1000 and 1000 lines waiting, the 1001st line fails the writer. Later
        // Writes then return false at once.
        full = queue_.size() >= queueLimit_;
        if (full)
            failed_ = true;
        else
            queue_.push_back(std::move(line));
    }
    // Fail runs after the lock is released, because it takes the mutex itself.
    if (full) {
        Fail(WriteFailure{0, "the disk did not keep up: " + std::to_string(queueLimit_) +
                                 " lines were waiting to be written"});
        return false;
    }
    wake_.notify_one();
    return true;
}

void LineFileWriter::Run()
{
    for (;;) {
        std::string line;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || failed_ || !queue_.empty(); });
            // While stopping, queued lines are still written; Run returns only once the queue is
            // empty or a failure is set.
            if (failed_ || queue_.empty())
                return;
            line = std::move(queue_.front());
            queue_.pop_front();
        }
        // Written without the lock, so Write never waits for the disk.
        if (!WriteLine(line))
            return;
    }
}

bool LineFileWriter::WriteLine(const std::string& line)
{
    const WholeWrite result = WriteWhole(fd_, line, stop_.Fd());
    if (result.end == WholeWrite::End::Stopped)
        return false;   // the writer is being destroyed, and the pipe takes nothing more
    if (result.end == WholeWrite::End::Failed) {
        Fail(WriteFailure{result.errnoValue, result.Reason()});
        return false;
    }
    if (const int error = SyncLineFile(fd_); error != 0) {
        Fail(SystemFailure(error));
        return false;
    }
    WriteFailure failure;
    if (!StillTheFile(failure)) {
        Fail(failure);
        return false;
    }
    return true;
}

bool LineFileWriter::StillTheFile(WriteFailure& failure) const
{
    if (StillNamedBy(fd_, path_))
        return true;
    failure = WriteFailure{0, "the file was removed or replaced"};
    return false;
}

void LineFileWriter::Fail(const WriteFailure& failure)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failed_ = true;
        // Only the first failure is reported; notify_all wakes Run so it sees failed_ and returns.
        if (failureReported_)
            return;
        failureReported_ = true;
    }
    wake_.notify_all();
    if (onFailure_)
        onFailure_(failure);
}
