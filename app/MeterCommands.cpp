/*
 * Two worker commands, each holding the port only for its own span. Setting parameters reads the
 * block, lets the user edit its values and writes them back. Clearing energy resets the counter
 * and zeroes the energy gauge.
 */
#include "app/MeterCommands.h"

#include "app/Messages.h"
#include "app/OpenPortSession.h"
#include "app/ParameterConversion.h"

void RunSetParameters(const CommandContext& ctx)
{
    OpenPortSession session(ctx.master, ctx.settings, ctx.view);
    if (!session.IsOpen()) {
        ctx.view.ShowMessage(msg::OpenFailed);
        return;
    }
    ParameterBlock block{};
    // Without a good read there are no current values to edit, so the dialog never opens.
    if (ctx.master.ReadParameters(block) != modbus::StatusOk) {
        ctx.view.ShowMessage(msg::ReadParametersFailed);
        return;
    }
    ParameterValues values = ParametersFromBlock(block);
    // Nothing reaches the module unless the user confirmed it.
    if (!ctx.view.EditParameters(values))
        return;
    // The hidden register comes from the block just read, so the write carries back the value the
    // module already held there.
    const ParameterPayload payload = BuildParameterPayload(values, HiddenParameterRegister(block));
    ctx.view.ShowMessage(ctx.master.WriteParameters(payload) == modbus::StatusOk
                             ? msg::SetParametersOk
                             : msg::SetParametersFailed);
}

void RunClearEnergy(const CommandContext& ctx)
{
    OpenPortSession session(ctx.master, ctx.settings, ctx.view);
    if (!session.IsOpen()) {
        ctx.view.ShowMessage(msg::OpenFailed);
        return;
    }
    if (ctx.master.ResetEnergy() != modbus::StatusOk) {
        ctx.view.ShowMessage(msg::ClearEnergyFailed);
        return;
    }
    ctx.view.ShowMessage(msg::ClearEnergyOk);
    // The precision stays as the last reading left it, until the next reading sets it.
    IGauge& energy = GaugeOf(ctx.view.DisplayGauges(), GaugeId::Energy);
    energy.SetUnitsText("Wh");
    energy.SetValue(0.0);
}
