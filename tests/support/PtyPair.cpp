/*
 * Opens a pseudo-terminal pair in raw mode, keeps a slave descriptor open for its whole life, and
 * lets a test write and read the far end on the master.
 */
#include "tests/support/PtyPair.h"

#include "tests/support/WaitUntil.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    int slave = -1;
    char name[256] = {};
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0)
        return;
    // Ours alone: a program the test starts must not hold the line up after the test drops it.
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    termios raw{};
    tcgetattr(slave, &raw);
    // Raw mode passes bytes unchanged, with no echo, line editing or CR/LF translation.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    // Held open for the pair's life, so the line and its settings last while a program opens and
    // closes the slave.
    slaveKeepAlive_ = slave;
    slavePath_ = name;
}

PtyPair::~PtyPair()
{
    CloseMaster();
    if (slaveKeepAlive_ >= 0)
        ::close(slaveKeepAlive_);
}

void PtyPair::CloseMaster()
{
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

void PtyPair::Send(const std::vector<uint8_t>& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + sent, bytes.size() - sent);
        // A failed or zero-byte write ends the send, leaving the rest unsent.
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

std::vector<uint8_t> PtyPair::Receive(std::size_t count, std::chrono::milliseconds within)
{
    std::vector<uint8_t> got;
    const auto deadline = std::chrono::steady_clock::now() + within;
    // Returns early with fewer bytes at the deadline, on a poll error or on a failed read; one
    // read takes up to 256 bytes, so more than `count` can come back, e.g. 10 for a count of 3.
    while (got.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        uint8_t buf[256];
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            break;
        got.insert(got.end(), buf, buf + n);
    }
    return got;
}

std::unique_ptr<PtyPair> PtyPairAt(const std::string& slavePath, std::chrono::milliseconds within)
{
    std::unique_ptr<PtyPair> pty;
    WaitUntil([&] {
        // The new pair opens before the previous one is released, so each try takes another number
        // until `slavePath` comes up.
        pty = std::make_unique<PtyPair>();
        return pty->Valid() && pty->SlavePath() == slavePath;
    }, within);
    // Null when the wanted number never came up within `within`.
    if (pty && pty->SlavePath() != slavePath)
        pty.reset();
    return pty;
}
