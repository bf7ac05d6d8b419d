// win32_com_peer COMn PROGRAM [ARGS...]
// Plays the far end of COMn for a Windows program run under Wine: a pseudo-terminal linked in
// as $WINEPREFIX/dosdevices/comn, answering the commands of PeerCommands.h while PROGRAM runs.
// Exits with PROGRAM's exit status, the link removed.
#include "tests/support/ChildProcess.h"
#include "tests/support/PtyPair.h"
#include "tests/wine/PeerCommands.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;
constexpr int ChildLookMs = 100;   // how often the peer looks whether the program has ended
constexpr auto ProgramEndWait = std::chrono::seconds(10);

// A far end on a fresh pseudo-terminal, reached by Wine through `link`. Its descriptors are
// not inherited (PtyPair): the program under test must not hold the line up when the peer
// drops it.
class Line {
public:
    explicit Line(const std::string& link) : link_(link)
    {
        struct stat existing{};
        // A link left by an earlier run that died is ours to replace; anything else is not.
        if (::lstat(link.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode))
            ::unlink(link.c_str());
        linked_ = pty_.Valid() && ::symlink(pty_.SlavePath().c_str(), link.c_str()) == 0;
    }
    ~Line()
    {
        if (linked_)
            ::unlink(link_.c_str());
    }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    bool Valid() const { return linked_; }
    PtyPair& Pty() { return pty_; }

private:
    PtyPair pty_;
    std::string link_;
    bool linked_ = false;
};

class Peer {
public:
    explicit Peer(std::string link) : link_(std::move(link)), line_(std::make_unique<Line>(link_)) {}
    bool Valid() const { return line_->Valid(); }

    // Takes what the program wrote, if anything came within `waitMs`, and answers it.
    void Serve(int waitMs)
    {
        pollfd p{line_->Pty().MasterFd(), POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0)
            return;
        uint8_t chunk[1024];
        const ssize_t n = ::read(p.fd, chunk, sizeof chunk);
        if (n > 0)
            pending_.insert(pending_.end(), chunk, chunk + n);
        while (TakeCommand()) {
        }
    }

private:
    // Answers the command at the front of what came, once it is whole; false while none is.
    bool TakeCommand()
    {
        if (pending_.empty())
            return false;
        const uint8_t command = pending_[0];
        if (command == PeerCommand::Echo) {
            if (pending_.size() < 3)
                return false;
            const std::size_t length = pending_[1] * 256u + pending_[2];
            if (pending_.size() < 3 + length)
                return false;
            line_->Pty().Send(Bytes(pending_.begin() + 3, pending_.begin() + 3 + length));
            return Consume(3 + length);
        }
        if (command == PeerCommand::Reply) {
            if (pending_.size() < 3)
                return false;
            SendPaced(pending_[1], std::chrono::milliseconds(pending_[2]));
            return Consume(3);
        }
        if (command == PeerCommand::HangUp) {
            line_.reset();
            line_ = std::make_unique<Line>(link_);
            return Consume(1);
        }
        std::fprintf(stderr, "win32_com_peer: dropped unknown byte 0x%02X\n", command);
        return Consume(1);
    }

    bool Consume(std::size_t count)
    {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
        return true;
    }

    void SendPaced(unsigned count, std::chrono::milliseconds gap)
    {
        Bytes reply(count);
        for (unsigned i = 0; i < count; ++i)
            reply[i] = static_cast<uint8_t>(i);
        if (gap.count() == 0) {
            line_->Pty().Send(reply);
            return;
        }
        auto due = std::chrono::steady_clock::now();
        for (uint8_t byte : reply) {
            std::this_thread::sleep_until(due);
            line_->Pty().Send({byte});
            due += gap;
        }
    }

    std::string link_;
    std::unique_ptr<Line> line_;
    Bytes pending_;
};

std::string Lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
} // namespace

int main(int argc, char** argv)
{
    const char* prefix = std::getenv("WINEPREFIX");
    if (argc < 3 || prefix == nullptr) {
        std::fprintf(stderr, "usage: WINEPREFIX=DIR win32_com_peer COMn PROGRAM [ARGS...]\n");
        return 2;
    }
    const std::string com = argv[1];
    Peer peer(std::string(prefix) + "/dosdevices/" + Lowercase(com));
    if (!peer.Valid()) {
        std::fprintf(stderr, "win32_com_peer: cannot serve %s in %s\n", com.c_str(), prefix);
        return 2;
    }
    ChildProcess program(std::vector<std::string>(argv + 2, argv + argc), {std::string(TestComVariable) + "=" + com},
                         ChildOutput{STDOUT_FILENO, STDERR_FILENO});
    if (!program.Started())
        return 2;
    while (program.Running())
        peer.Serve(ChildLookMs);
    const ProcessResult result = program.Finish(ProgramEndWait);
    return result.exited ? result.exitCode : 1;
}
