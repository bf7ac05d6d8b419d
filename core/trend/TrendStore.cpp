#include "core/trend/TrendStore.h"

TrendStore::TrendStore(std::size_t capacity) : capacity_(capacity) {}

void TrendStore::Add(const Reading& reading)
{
    TrendSample sample;
    sample.time = reading.time;
    if (reading.values) {
        sample.values = *reading.values;
        ++answered_;
        lastAnswered_ = reading.time;
    } else {
        sample.kind = TrendSample::Kind::Failed;
        ++failed_;
    }
    Push(sample);
}

void TrendStore::AddBreak(Time when)
{
    TrendSample sample;
    sample.time = when;
    sample.kind = TrendSample::Kind::Break;
    Push(sample);
}

void TrendStore::Push(const TrendSample& sample)
{
    if (ring_.size() < capacity_) {
        ring_.push_back(sample);
        ++count_;
        return;
    }
    ring_[oldest_] = sample;
    oldest_ = (oldest_ + 1) % capacity_;
}

std::size_t TrendStore::FirstAtOrAfter(Time when) const
{
    std::size_t low = 0;
    std::size_t high = count_;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (At(mid).time < when)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}
