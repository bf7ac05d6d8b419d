/*
 * Counts each request by function byte and keeps the newest MaxFrames.
 */
#include "tools/sim/RequestLog.h"

void RequestLog::Record(const Frame& request)
{
    ++counts_[request[1]];
    frames_.push_back(request);
    if (frames_.size() > MaxFrames)
        frames_.pop_front();
}
