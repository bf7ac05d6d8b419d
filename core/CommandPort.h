#pragma once
// The skeleton every command shares, written once: open the port for the command (telling the
// user when it does not open, with the cause), run its exchanges, each either a success or a
// failure told with its own text and the exchange's details; the port closes on every way out.
#include "core/CommandContext.h"
#include "core/OpenPortSession.h"

class CommandPort {
public:
    // `openFailed`: what the user is told when the port does not open.
    CommandPort(const CommandContext& ctx, const char* openFailed);

    bool IsOpen() const { return session_.IsOpen(); }
    // Whether `result` is a success; a failure is shown as `failed` with the exchange's details.
    bool Succeeded(const ExchangeResult& result, const char* failed) const;

private:
    const CommandContext& ctx_;
    OpenPortSession session_;
};
