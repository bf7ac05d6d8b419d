/*
 * Turns a WholeWrite outcome into a sink result: Written gives success, a stop gives Stopped,
 * EPIPE gives a quiet OutputClosed, and any other failure gives an OutputFailed message naming the
 * output.
 */
#include "reader/OutputStream.h"

#include "platform/WholeWrite.h"

#include <cerrno>

SinkResult OutputStream::Write(const std::string& row)
{
    const WholeWrite result = WriteWhole(fd_, row, stopFd_);
    switch (result.end) {
    case WholeWrite::End::Written:
        return {};
    case WholeWrite::End::Stopped:
        return {SinkStatus::Stopped, {}};
    case WholeWrite::End::Failed:
        break;
    }
    if (result.errnoValue == EPIPE)
        return {SinkStatus::OutputClosed, {}};
    // For example: "cannot write to standard output: " followed by the write's reason.
    return {SinkStatus::OutputFailed, "cannot write to " + name_ + ": " + result.Reason()};
}
