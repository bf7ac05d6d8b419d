#pragma once
// A real pseudo-terminal pair for tests: the program under test opens the slave path as its
// serial device, the test plays the far end on the master.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Valid() const { return master_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }
    int MasterFd() const { return master_; }
    int SlaveKeepAliveFd() const { return slaveKeepAlive_; }

    void Send(const std::vector<uint8_t>& bytes);
    // Collects what the slave side wrote until `count` bytes arrived or the time ran out.
    std::vector<uint8_t> Receive(std::size_t count, std::chrono::milliseconds within);
    // Drops the master end, as an unplugged adapter would.
    void CloseMaster();

private:
    int master_ = -1;
    int slaveKeepAlive_ = -1;  // keeps the line up while the program under test reopens it
    std::string slavePath_;
};

// A new pair whose slave is `slavePath` (/dev/pts/N), once the system hands that number out
// again: it gives the lowest free one, and other programs may hold it for a while. Null when
// the number did not come back within `within`.
std::unique_ptr<PtyPair> PtyPairAt(const std::string& slavePath, std::chrono::milliseconds within);
