#include "core/MeterCommands.h"

#include "core/Messages.h"
#include "core/OpenPortSession.h"
#include "core/ParameterConversion.h"

void RunSetParameters(const CommandContext& ctx)
{
    OpenPortSession session(ctx.master, ctx.line);
    if (!session.IsOpen()) {
        ctx.view.ShowFailure(msg::OpenFailed, session.FailureDetails());
        return;
    }
    ParameterBlock block{};
    if (const ExchangeResult result = ctx.master.ReadParameters(block); !result.Ok()) {
        ctx.view.ShowFailure(msg::ReadParametersFailed, ExchangeDetails(ctx, result));
        return;
    }
    ParameterValues values = ParametersFromBlock(block);
    // Nothing reaches the module unless the user confirmed it.
    if (!ctx.view.EditParameters(values))
        return;
    const ParameterPayload payload = BuildParameterPayload(values, HiddenParameterRegister(block));
    if (const ExchangeResult result = ctx.master.WriteParameters(payload); !result.Ok()) {
        ctx.view.ShowFailure(msg::SetParametersFailed, ExchangeDetails(ctx, result));
        return;
    }
    ctx.view.ShowMessage(msg::SetParametersOk);
}

void RunClearEnergy(const CommandContext& ctx)
{
    OpenPortSession session(ctx.master, ctx.line);
    if (!session.IsOpen()) {
        ctx.view.ShowFailure(msg::OpenFailed, session.FailureDetails());
        return;
    }
    if (const ExchangeResult result = ctx.master.ResetEnergy(); !result.Ok()) {
        ctx.view.ShowFailure(msg::ClearEnergyFailed, ExchangeDetails(ctx, result));
        return;
    }
    ctx.view.ShowMessage(msg::ClearEnergyOk);
    ctx.view.ShowReadouts(EnergyClearedReadouts());
}
