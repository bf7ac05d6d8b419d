#pragma once
// A far end on a pseudo-terminal that answers every request with the bytes scripted for its
// function code (nothing for a function without a script), in a thread of its own for as long
// as it lives. A request is whole once it has the length the module's requests have for its
// function; bytes that start no known request are dropped. The program under test opens
// DevicePath() as its serial device, as often as it likes.
#include "tests/support/PtyPair.h"
#include "tests/support/ReplyFrames.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>

class ScriptedPeer {
public:
    explicit ScriptedPeer(std::map<uint8_t, Bytes> replies);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    bool Valid() const { return pty_.Valid() && thread_.joinable(); }
    const std::string& DevicePath() const { return pty_.SlavePath(); }
    // Whole requests taken so far with this function code.
    unsigned Requests(uint8_t function) const;

private:
    void Run();
    void Take(const uint8_t* bytes, std::size_t count);

    const std::map<uint8_t, Bytes> replies_;
    PtyPair pty_;
    int stopPipe_[2] = {-1, -1};
    Bytes pending_;   // the peer's thread only

    mutable std::mutex mutex_;
    std::map<uint8_t, unsigned> requests_;

    std::thread thread_;   // last: started after, and joined before, everything it uses goes
};
