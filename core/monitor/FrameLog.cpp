/*
 * Keeps a bounded deque of frames; Clear leaves end_, so sequence numbers never restart.
 */
#include "core/monitor/FrameLog.h"

void FrameLog::Add(const TracedFrame& frame)
{
    if (frames_.size() == capacity_)
        frames_.pop_front();
    frames_.push_back(frame);
    ++end_;
}

void FrameLog::Clear()
{
    frames_.clear();
}
