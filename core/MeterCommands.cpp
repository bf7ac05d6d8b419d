/*
 * Set Parameters reads the parameter registers, lets the user edit them and writes them back;
 * Clear Energy resets the module's energy and sets the energy readout to 0 Wh. Each flow stops at
 * its first failed step, and CommandPort is given the message for that step.
 */
#include "core/MeterCommands.h"

#include "core/CommandPort.h"
#include "core/Messages.h"
#include "core/ParameterConversion.h"

void RunSetParameters(const CommandContext& ctx)
{
    const CommandPort port(ctx, msg::OpenFailed);
    ParameterBlock block{};
    if (!port.IsOpen() || !port.Succeeded(ctx.master.ReadParameters(block), msg::ReadParametersFailed))
        return;
    ParameterValues values = ParametersFromBlock(block);
    // Nothing reaches the module unless the user confirmed it.
    if (!ctx.view.EditParameters(values))
        return;
    // Register 3 is written back with the value just read, so the write leaves it as the module
    // had it.
    const ParameterPayload payload = BuildParameterPayload(values, HiddenParameterRegister(block));
    if (port.Succeeded(ctx.master.WriteParameters(payload), msg::SetParametersFailed))
        ctx.view.ShowMessage(msg::SetParametersOk);
}

void RunClearEnergy(const CommandContext& ctx)
{
    const CommandPort port(ctx, msg::OpenFailed);
    if (!port.IsOpen() || !port.Succeeded(ctx.master.ResetEnergy(), msg::ClearEnergyFailed))
        return;
    ctx.view.ShowMessage(msg::ClearEnergyOk);
    ctx.view.ShowReadouts(EnergyClearedReadouts());
}
