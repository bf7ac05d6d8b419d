#pragma once
// A far end on a pseudo-terminal (one module, or the modules of a bus as one far end) that
// answers each request as its script says, in a thread of its own for as long as it lives: the bytes of a reply (nothing for none), after a delay of
// its own if the script gives one, during which it takes no request. A request is whole once it
// has the length the module's requests have for its function; bytes that start no known
// request are dropped. It keeps the time each request's first byte came and each reply was
// begun. The program under test opens DevicePath() as its serial device, as often as it likes.
#include "tests/support/PtyPair.h"
#include "tests/support/ReplyFrames.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct PeerReply {
    Bytes bytes;
    std::chrono::milliseconds delay{0};   // from the request's arrival
};

// What a request to `address` with `function` gets back at once.
struct BusReply {
    uint8_t address;
    uint8_t function;
    Bytes reply;
};

class ScriptedPeer {
public:
    using Clock = std::chrono::steady_clock;
    // The reply to a request with `function`, the `sequence`-th whole request (from 1).
    using Script = std::function<PeerReply(uint8_t function, unsigned sequence)>;
    // The same, for a request to `address` on a bus.
    using BusScript = std::function<PeerReply(uint8_t address, uint8_t function, unsigned sequence)>;

    // Every request answered at once with the bytes scripted for its function code, whatever
    // the address asked.
    explicit ScriptedPeer(std::map<uint8_t, Bytes> replies);
    // Every request answered at once with the bytes scripted for its address and function code.
    explicit ScriptedPeer(const std::vector<BusReply>& replies);
    explicit ScriptedPeer(Script script);
    explicit ScriptedPeer(BusScript script);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    bool Valid() const { return pty_.Valid() && thread_.joinable(); }
    const std::string& DevicePath() const { return pty_.SlavePath(); }
    // Whole requests taken so far with this function code.
    unsigned Requests(uint8_t function) const;
    // For each request that followed a reply: the time from just before that reply was written
    // until the request's first byte was read here. Never shorter than the silence the line
    // kept between the two.
    std::vector<Clock::duration> GapsBeforeRequests() const;
    // The addresses of the whole requests taken so far, in order.
    std::vector<uint8_t> RequestAddresses() const;

private:
    void Run();
    void Take(const uint8_t* bytes, std::size_t count, Clock::time_point readAt);
    void Answer(const PeerReply& reply, Clock::time_point requestAt);
    // False when the peer is stopped meanwhile.
    bool PauseUntil(Clock::time_point until);

    const BusScript script_;
    PtyPair pty_;
    int stopPipe_[2] = {-1, -1};
    // The peer's thread only.
    Bytes pending_;
    Clock::time_point pendingSince_;
    unsigned sequence_ = 0;
    bool stopping_ = false;

    mutable std::mutex mutex_;
    std::map<uint8_t, unsigned> requests_;
    std::vector<Clock::duration> gaps_;
    std::vector<uint8_t> addresses_;
    bool replied_ = false;
    Clock::time_point lastReplyAt_;

    std::thread thread_;   // last: started after, and joined before, everything it uses goes
};
