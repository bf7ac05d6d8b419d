/*
 * Runs the id check as a state machine driven only by calls. Connected starts a check, MarkerSeen
 * and PayloadOnProbe record what the broker returns, and Lost drops back to idle. Tick, given the
 * current time, turns the state into a claim, a refusal or nothing. Refused is final, and
 * firstForeign_ survives reconnects so a later check can tell a fresh foreign marker from the one
 * already waited out.
 */
#include "mqtt/IdClaim.h"

#include "mqtt/ClientId.h"

#include <cstdio>
#include <random>
#include <unistd.h>

namespace {
constexpr const char* ProbeWord = " probe ";
} // namespace

IdClaim::IdClaim(std::string nonce, std::chrono::milliseconds grace) : nonce_(std::move(nonce)), grace_(grace) {}

void IdClaim::Connected(Clock::time_point now)
{
    if (state_ == State::Refused)
        return;
    ++connections_;
    state_ = State::Checking;
    // A probe that never comes back (a broker that refuses the owner topics): decide without it.
    deadline_ = now + grace_;
    probeBack_ = false;
    marker_.clear();
}

void IdClaim::MarkerSeen(const std::string& marker)
{
    // Only markers seen during the check count; one arriving after the decision cannot change it.
    if (state_ == State::Checking)
        marker_ = marker;
}

void IdClaim::PayloadOnProbe(const std::string& payload)
{
    // Probes of earlier connections, sent again after a reconnect, are not this one's.
    if (state_ == State::Checking && payload == ProbePayload())
        probeBack_ = true;
}

void IdClaim::Lost()
{
    if (state_ != State::Refused)
        state_ = State::Idle;
}

IdClaim::Step IdClaim::Tick(Clock::time_point now)
{
    switch (state_) {
    case State::Checking:
        return probeBack_ || now >= deadline_ ? Decide(now) : Step::None;
    case State::Waiting:
        if (now < deadline_)
            return Step::None;
        state_ = State::Held;
        ++claims_;
        return Step::Claim;
    case State::Idle:
    case State::Held:
    case State::Refused:
        break;
    }
    return Step::None;
}

IdClaim::Step IdClaim::Decide(Clock::time_point now)
{
    // An empty marker means none arrived before the probe returned or the deadline passed. A
    // marker with this nonce and any claim number is this process's own from an earlier
    // connection.
    if (marker_.empty() || Own(marker_)) {
        state_ = State::Held;
        ++claims_;
        return Step::Claim;
    }
    if (!firstForeign_.empty() && marker_ != firstForeign_) {
        state_ = State::Refused;   // claimed afresh while this one waited: its holder is alive
        return Step::Refuse;
    }
    firstForeign_ = marker_;
    state_ = State::Waiting;
    deadline_ = now + grace_;
    return Step::None;
}

bool IdClaim::Own(const std::string& marker) const
{
    // The trailing space in the compared prefix keeps a nonce that merely begins with this one
    // from matching.
    return marker.compare(0, nonce_.size() + 1, nonce_ + " ") == 0;
}

std::string IdClaim::ProbePayload() const
{
    return nonce_ + ProbeWord + std::to_string(connections_);
}

std::string IdClaim::ClaimMarker() const
{
    return nonce_ + " " + std::to_string(claims_);
}

std::string IdClaim::Holder() const
{
    const std::string nonce = marker_.substr(0, marker_.find(' '));
    const std::size_t first = nonce.find(':');
    // For "bench-pc:4711:9f3a0c2e 2" the colons sit at 8 and 13, giving "bench-pc, pid 4711"; a
    // marker without two colons gets the generic name.
    const std::size_t second = nonce.find(':', first == std::string::npos ? first : first + 1);
    if (first == std::string::npos || second == std::string::npos)
        return "another reader";
    return nonce.substr(0, first) + ", pid " + nonce.substr(first + 1, second - first - 1);
}

std::string MakeClaimNonce()
{
    std::random_device random;
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
    return ThisHostName() + ":" + std::to_string(::getpid()) + ":" + part;
}
