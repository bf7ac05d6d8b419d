#include "core/MeterCommands.h"

#include "core/Messages.h"
#include "core/OpenPortSession.h"
#include "core/ParameterConversion.h"

void RunSetParameters(const CommandContext& ctx)
{
    OpenPortSession session(ctx.master, ctx.settings);
    if (!session.IsOpen()) {
        ctx.view.ShowFailure(msg::OpenFailed, session.FailureDetails());
        return;
    }
    ParameterBlock block{};
    if (const int status = ctx.master.ReadParameters(block); status != modbus::StatusOk) {
        ctx.view.ShowFailure(msg::ReadParametersFailed, ExchangeDetails(ctx, status));
        return;
    }
    ParameterValues values = ParametersFromBlock(block);
    // Nothing reaches the module unless the user confirmed it.
    if (!ctx.view.EditParameters(values))
        return;
    const ParameterPayload payload = BuildParameterPayload(values, HiddenParameterRegister(block));
    if (const int status = ctx.master.WriteParameters(payload); status != modbus::StatusOk) {
        ctx.view.ShowFailure(msg::SetParametersFailed, ExchangeDetails(ctx, status));
        return;
    }
    ctx.view.ShowMessage(msg::SetParametersOk);
}

void RunClearEnergy(const CommandContext& ctx)
{
    OpenPortSession session(ctx.master, ctx.settings);
    if (!session.IsOpen()) {
        ctx.view.ShowFailure(msg::OpenFailed, session.FailureDetails());
        return;
    }
    if (const int status = ctx.master.ResetEnergy(); status != modbus::StatusOk) {
        ctx.view.ShowFailure(msg::ClearEnergyFailed, ExchangeDetails(ctx, status));
        return;
    }
    ctx.view.ShowMessage(msg::ClearEnergyOk);
    ctx.view.ShowReadouts(EnergyClearedReadouts());
}
