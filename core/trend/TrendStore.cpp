/*
 * Keeps the trend's samples in a ring of at most capacity_ entries. Until the ring is full,
 * samples are appended and count_ grows. After that, each new sample overwrites the slot at
 * oldest_ and oldest_ moves one on, so index 0 in At() stays the oldest kept sample. A failed read
 * stores its error text once in errors_ and keeps only that text's index. Lookups by time
 * binary-search the ring, which relies on samples arriving in time order.
 */
#include "core/trend/TrendStore.h"

#include <algorithm>

namespace {
constexpr std::size_t NearReads = 4;
} // namespace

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
        sample.errorKind = reading.errorKind;
        // The index is taken before the text is appended. A new text's index is therefore
        // errors_.size() at that moment, which is the slot push_back then gives it. A text seen
        // before reuses its first index.
        const auto known = std::find(errors_.begin(), errors_.end(), reading.error);
        sample.error = static_cast<uint16_t>(known - errors_.begin());
        if (known == errors_.end())
            errors_.push_back(reading.error);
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
    // The ring is full: the new sample takes the oldest one's slot and count_ stays at capacity_.
    // With capacity 3 and oldest_ 2, the sample goes into slot 2 and oldest_ wraps to 0.
    ring_[oldest_] = sample;
    oldest_ = (oldest_ + 1) % capacity_;
}

std::size_t TrendStore::FirstAtOrAfter(Time when) const
{
    std::size_t low = 0;
    std::size_t high = count_;
    // This is a lower-bound search over logical indices, so it is only right while the samples are
    // in time order.
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (At(mid).time < when)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

std::optional<std::size_t> TrendStore::NearestRead(Time when) const
{
    const std::size_t after = FirstAtOrAfter(when);
    std::optional<std::size_t> nearest;
    const auto consider = [&](std::size_t i) {
        if (At(i).kind == TrendSample::Kind::Break)
            return;
        const auto distance = [&](std::size_t k) { return At(k).time > when ? At(k).time - when : when - At(k).time; };
        // On equal distances the sample considered first stays, so a read at or after `when` wins
        // over one before it.
        if (!nearest || distance(i) < distance(*nearest))
            nearest = i;
    };
    // A stop leaves a break or two between reads: the nearest read is a few samples away at most.
    for (std::size_t i = after; i < count_ && i < after + NearReads; ++i)
        consider(i);
    // Looks at the four samples before `after`, from after - 1 down; the i > 0 test stops it at
    // index 0.
    for (std::size_t i = after; i > 0 && i + NearReads > after; --i)
        consider(i - 1);
    return nearest;
}

Reading TrendStore::AsReading(const TrendSample& sample) const
{
    return sample.kind == TrendSample::Kind::Answered ? Reading::Answered(sample.time, sample.values)
                                                      : Reading{sample.time, std::nullopt, ErrorText(sample), sample.errorKind};
}
