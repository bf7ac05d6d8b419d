#pragma once
// Whose id it is on the broker. Two readers given the same id would take the connection from
// each other in turn (the broker lets the newest connection with a client id stand) and mix
// two modules' readings on one state topic. MQTT 3.1.1 gives no reason for such a take-over,
// and the broker of Debian bookworm (mosquitto 2.0.11) sends none under MQTT 5 either, while
// MQTT 5 without a session expiry would publish the last will ("offline") at every take-over.
// So the readers settle it among themselves, on 3.1.1, with a retained marker P/ID/owner:
//
//   - On every connection a reader subscribes to P/ID/owner/# and sends itself a probe on
//     P/ID/owner/probe; once the probe is back, the retained marker (if any) has arrived.
//   - No marker, or its own: it claims the id (a fresh marker, retained) and publishes.
//   - Another reader's marker: that reader is alive or died without clearing it. A live one
//     lost its connection to this one and takes it back within a second or two, with a fresh
//     marker of its own. So this one waits `grace` without publishing: if its connection is
//     taken and the marker it then finds is a fresh one, the id is in use and it gives up; if
//     the wait ends quietly (or the marker it finds again is the very same), the marker was
//     stale and it claims the id.
//   - A clean stop clears the marker, so that the next reader need not wait.
//
// So a reader that holds the id keeps it, and one that comes second says so and publishes
// nothing under it. Pure: the publisher feeds it what the broker sent and the time.
#include <chrono>
#include <cstdint>
#include <string>

class IdClaim {
public:
    using Clock = std::chrono::steady_clock;
    enum class Step { None, Claim, Refuse };

    // `nonce`: this process's own, unlike any other reader's (MakeClaimNonce).
    IdClaim(std::string nonce, std::chrono::milliseconds grace);

    // A connection is up: the check starts; the probe to send is ProbePayload().
    void Connected(Clock::time_point now);
    // What arrived on the owner topics: a retained marker, or the probe coming back.
    void MarkerSeen(const std::string& marker);
    void PayloadOnProbe(const std::string& payload);
    // The connection is gone.
    void Lost();
    // What to do now: claim the id (publish ClaimMarker() retained), give up, or nothing.
    Step Tick(Clock::time_point now);

    bool Held() const { return state_ == State::Held; }
    bool Refused() const { return state_ == State::Refused; }
    // Until when the check or the wait lasts, while one is under way.
    bool Deciding() const { return state_ == State::Checking || state_ == State::Waiting; }
    // Another reader's marker is being waited out: worth a reconnect to see how it ends.
    bool Contested() const { return !firstForeign_.empty() && state_ != State::Held && state_ != State::Refused; }
    Clock::time_point Deadline() const { return deadline_; }
    std::string ProbePayload() const;
    // The marker for the claim Tick just asked for: the nonce and the claim's number.
    std::string ClaimMarker() const;
    // Who holds the id, for the message when refused: "bench-pc, pid 4711".
    std::string Holder() const;

private:
    enum class State { Idle, Checking, Waiting, Held, Refused };
    bool Own(const std::string& marker) const;
    Step Decide(Clock::time_point now);

    const std::string nonce_;
    const std::chrono::milliseconds grace_;
    State state_ = State::Idle;
    Clock::time_point deadline_{};
    uint64_t connections_ = 0;
    uint64_t claims_ = 0;
    bool probeBack_ = false;
    std::string marker_;        // the retained marker seen on this connection
    std::string firstForeign_;  // another reader's marker that started the wait
};

// "bench-pc:4711:9f3a0c2e": the host, the process and a random part.
std::string MakeClaimNonce();
