#pragma once
// A far end on a pseudo-terminal that answers every request with the bytes scripted for its
// function code (nothing for a function without a script), or on a bus for its address and
// function code, in a thread of its own for as long as it lives. A request is whole once it has the length the module's requests have for its
// function; bytes that start no known request are dropped. The program under test opens
// DevicePath() as its serial device, as often as it likes.
#include "tests/support/PtyPair.h"
#include "tests/support/ReplyFrames.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What a request to `address` with `function` gets back: the modules of a bus as one far end.
struct BusReply {
    uint8_t address;
    uint8_t function;
    Bytes reply;
};

class ScriptedPeer {
public:
    // The same reply to a function whatever the address asked.
    explicit ScriptedPeer(const std::map<uint8_t, Bytes>& replies);
    explicit ScriptedPeer(const std::vector<BusReply>& replies);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    bool Valid() const { return pty_.Valid() && thread_.joinable(); }
    const std::string& DevicePath() const { return pty_.SlavePath(); }
    // Whole requests taken so far with this function code.
    unsigned Requests(uint8_t function) const;
    // The addresses of the whole requests taken so far, in order.
    std::vector<uint8_t> RequestAddresses() const;

private:
    void Run();
    void Take(const uint8_t* bytes, std::size_t count);

    void Start();

    static constexpr uint16_t AnyAddress = 0x100;
    std::map<std::pair<uint16_t, uint8_t>, Bytes> replies_;   // by address (or AnyAddress) and function
    PtyPair pty_;
    int stopPipe_[2] = {-1, -1};
    Bytes pending_;   // the peer's thread only

    mutable std::mutex mutex_;
    std::map<uint8_t, unsigned> requests_;
    std::vector<uint8_t> addresses_;

    std::thread thread_;   // last: started after, and joined before, everything it uses goes
};
