/*
 * Sets up a pseudo-terminal's line with TerminalSettings, records what the kernel kept, and later
 * checks the line's settings, its unread output and its exclusive and lock state against that.
 */
#include "tests/support/OthersTerminal.h"

#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>

OthersTerminal::OthersTerminal() : OthersTerminal(std::make_unique<PtyPair>()) {}

OthersTerminal::OthersTerminal(std::unique_ptr<PtyPair> pty) : pty_(std::move(pty))
{
    if (!pty_ || !pty_->Valid())
        return;
    line_ = std::make_unique<LineWatch>(pty_->SlavePath());
    const termios terminal = TerminalSettings(line_->Settings());
    ::tcsetattr(line_->Fd(), TCSANOW, &terminal);
    // Read back rather than taken from `terminal`, so that AsFound compares with what the kernel
    // actually holds.
    found_ = line_->Settings();
}

bool OthersTerminal::Valid() const
{
    return line_ && line_->Valid();
}

bool OthersTerminal::AsFound() const
{
    return SameLineSettings(line_->Settings(), found_);
}

bool OthersTerminal::NothingWritten() const
{
    int waiting = -1;
    // FIONREAD on the master counts bytes written to the line that no one has read yet.
    return ::ioctl(pty_->MasterFd(), FIONREAD, &waiting) == 0 && waiting == 0;
}

std::string OthersTerminal::Touched() const
{
    int exclusive = 0;
    const bool madeExclusive = ::ioctl(line_->Fd(), TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
    const UniqueFd other(::open(Path().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    // A separate open file gets a lock of its own; an open that fails, as exclusive mode makes it
    // fail for a test not run as root, also counts as locked.
    const bool locked = !other.Valid() || ::flock(other.Get(), LOCK_EX | LOCK_NB) != 0;
    std::string touched;
    for (const auto& [done, what] : {std::pair{!AsFound(), "settings changed"}, {!NothingWritten(), "bytes written"},
                                     {madeExclusive, "made exclusive"}, {locked, "locked"}})
        if (done)
            touched += (touched.empty() ? "" : "; ") + std::string(what);
    return touched;
}
