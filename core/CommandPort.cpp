/*
 * Reports through the window a port that does not open, at construction, and each failed exchange
 * passed to Succeeded, with the exchange's details.
 */
#include "core/CommandPort.h"

CommandPort::CommandPort(const CommandContext& ctx, const char* openFailed)
    : ctx_(ctx), session_(ctx.master, ctx.line)
{
    if (!session_.IsOpen())
        ctx_.view.ShowFailure(openFailed, session_.FailureDetails());
}

bool CommandPort::Succeeded(const ExchangeResult& result, const char* failed) const
{
    if (!result.Ok())
        ctx_.view.ShowFailure(failed, ExchangeDetails(ctx_, result));
    return result.Ok();
}
