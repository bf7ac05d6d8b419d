#pragma once
// Another program's terminal, set up as a terminal program sets up its line (tests/support/
// LineWatch.h: TerminalSettings), for tests that show the program under test leaving it alone:
// its settings as found, nothing written to it, not made exclusive, not locked. The test may
// hold it exclusively or locked itself, through Fd(), as the other program would.
#include "tests/support/LineWatch.h"
#include "tests/support/PtyPair.h"

#include <memory>
#include <string>

class OthersTerminal {
public:
    OthersTerminal();
    // A pair taken elsewhere (PtyPairAt: under the number another line had).
    explicit OthersTerminal(std::unique_ptr<PtyPair> pty);

    bool Valid() const;
    const std::string& Path() const { return pty_->SlavePath(); }
    // A descriptor of its own on the line, as the other program holds it.
    int Fd() const { return line_->Fd(); }

    bool AsFound() const;
    bool NothingWritten() const;
    // What was done to it, "" when nothing: "settings changed", "bytes written", "made
    // exclusive", "locked", apart by "; ".
    std::string Touched() const;

private:
    std::unique_ptr<PtyPair> pty_;
    std::unique_ptr<LineWatch> line_;
    termios found_{};
};
