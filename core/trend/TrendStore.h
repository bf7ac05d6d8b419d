#pragma once
// The session's readings for the trend, oldest first: every read since measuring first started,
// answered or failed, and a break wherever measuring stopped, so that neither a failed read nor
// a stop is ever drawn as a value. Keeps the newest `capacity` samples (by default a day at two
// reads a second); older ones make room. The counts cover the whole session. A failed read
// keeps why it failed (its kind, and the few different words once each), so that an export says it as the
// recording does.
// Plain data for one thread (the GUI's).
#include "readings/Reading.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TrendSample {
    using Time = std::chrono::system_clock::time_point;
    enum class Kind : uint8_t { Answered, Failed, Break };

    Time time;
    Kind kind = Kind::Answered;
    uint16_t error = 0;         // Failed only: the failure's words, as TrendStore::ErrorText keeps them
    ExchangeError errorKind = ExchangeError::None;   // Failed only
    MeasurementValues values;   // Answered only
};

class TrendStore {
public:
    using Time = TrendSample::Time;
    static constexpr std::size_t DayAtTwoReadsASecond = 2 * 24 * 60 * 60;

    explicit TrendStore(std::size_t capacity = DayAtTwoReadsASecond);

    // Readings come in time order.
    void Add(const Reading& reading);
    // Measuring stopped at `when`: the line lifts until the next reading.
    void AddBreak(Time when);

    std::size_t Size() const { return count_; }
    // 0 is the oldest kept sample. Inline, with a subtraction instead of a division: a redraw
    // of the whole day reads every sample.
    const TrendSample& At(std::size_t index) const
    {
        const std::size_t slot = oldest_ + index;
        return ring_[slot < ring_.size() ? slot : slot - ring_.size()];
    }
    // The first index whose time is `when` or later (Size() when none is).
    std::size_t FirstAtOrAfter(Time when) const;
    // The index of the read (answered or failed, never a break) nearest to `when`; none in
    // an empty store.
    std::optional<std::size_t> NearestRead(Time when) const;
    // A failed sample's failure in words.
    const std::string& ErrorText(const TrendSample& sample) const { return errors_[sample.error]; }
    // The sample as the reading it was made from (Answered or Failed).
    Reading AsReading(const TrendSample& sample) const;

    unsigned long long Answered() const { return answered_; }
    unsigned long long Failed() const { return failed_; }
    std::optional<Time> LastAnswered() const { return lastAnswered_; }

private:
    void Push(const TrendSample& sample);

    std::size_t capacity_;
    std::vector<TrendSample> ring_;
    std::size_t oldest_ = 0;
    std::size_t count_ = 0;
    unsigned long long answered_ = 0;
    unsigned long long failed_ = 0;
    std::optional<Time> lastAnswered_;
    std::vector<std::string> errors_;
};
