#include "mqtt/ReadingQueue.h"

ReadingQueue::ReadingQueue(std::size_t capacity) : capacity_(capacity) {}

void ReadingQueue::Push(std::string payload, std::size_t module)
{
    payloads_.push_back({std::move(payload), module});
    if (payloads_.size() <= capacity_)
        return;
    // The one out for delivery is already on its way: the oldest after it goes (with a
    // capacity of one, that is the new one).
    payloads_.erase(payloads_.begin() + (out_ ? 1 : 0));
    ++dropped_;
}

std::optional<QueuedReading> ReadingQueue::TakeNext()
{
    if (out_ || payloads_.empty())
        return std::nullopt;
    out_ = true;
    return payloads_.front();
}

void ReadingQueue::Acknowledge()
{
    if (!out_)
        return;
    payloads_.pop_front();
    out_ = false;
    ++delivered_;
}

void ReadingQueue::GiveUp()
{
    if (!out_)
        return;
    payloads_.pop_front();
    out_ = false;
    ++dropped_;
}

uint64_t ReadingQueue::DropAll()
{
    const uint64_t left = payloads_.size();
    payloads_.clear();
    out_ = false;
    dropped_ += left;
    return left;
}
