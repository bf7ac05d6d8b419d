#pragma once
// The readings waiting for the broker, oldest first, at most `capacity` of them. The oldest
// is handed out for delivery and stays here until the broker has acknowledged it, so that a
// connection lost in between loses nothing; only one is out at a time, so they arrive in order.
// When the queue is full, a new reading pushes out the oldest one that is not out for delivery,
// and that one is counted as dropped.
//
// Not thread-safe: the publisher guards it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

// A reading and the module it is of (its place in the publisher's list).
struct QueuedReading {
    std::string payload;
    std::size_t module = 0;
};

class ReadingQueue {
public:
    explicit ReadingQueue(std::size_t capacity);

    void Push(std::string payload, std::size_t module = 0);
    // The oldest reading, now out for delivery; nothing while one is out or none is waiting.
    std::optional<QueuedReading> TakeNext();
    // The reading out for delivery has been acknowledged: it leaves the queue.
    void Acknowledge();
    // The reading out for delivery could not be sent at all: it leaves the queue as dropped.
    void GiveUp();
    // Nothing more will be delivered (the end of a run): every reading left counts as dropped.
    // How many those were.
    uint64_t DropAll();

    bool Empty() const { return payloads_.empty(); }
    std::size_t Size() const { return payloads_.size(); }   // the one out included
    uint64_t Delivered() const { return delivered_; }
    uint64_t Dropped() const { return dropped_; }

private:
    std::size_t capacity_;
    std::deque<QueuedReading> payloads_;
    bool out_ = false;   // the front one is out for delivery
    uint64_t delivered_ = 0;
    uint64_t dropped_ = 0;
};
