#pragma once
// The newest frames on the wire, oldest first, each with a sequence number that never repeats,
// so that a view can tell which frames came and which went since it last looked.
// Plain data for one thread (the GUI's).
#include "modbus/FrameTrace.h"

#include <cstdint>
#include <deque>

class FrameLog {
public:
    static constexpr std::size_t DefaultCapacity = 10000;

    explicit FrameLog(std::size_t capacity = DefaultCapacity) : capacity_(capacity) {}

    void Add(const TracedFrame& frame);
    void Clear();

    // The kept frames are the sequence numbers [First(), End()).
    uint64_t First() const { return end_ - frames_.size(); }
    uint64_t End() const { return end_; }
    const TracedFrame& At(uint64_t sequence) const { return frames_[sequence - First()]; }

private:
    std::size_t capacity_;
    std::deque<TracedFrame> frames_;
    uint64_t end_ = 0;
};
