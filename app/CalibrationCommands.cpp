/*
 * Holds two command flows that run on the worker and talk to the module through the context's
 * master. Each holds an OpenPortSession for the whole flow and reports every outcome to the view
 * as a message. RunCalibrate sends a single calibrate request. RunSetParameterIn reads the
 * internal block, lets the user edit it as texts, converts the texts back into a payload and
 * writes it.
 */
#include "app/CalibrationCommands.h"

#include "app/InternalConversion.h"
#include "app/Messages.h"
#include "app/OpenPortSession.h"

void RunCalibrate(const CommandContext& ctx)
{
    OpenPortSession session(ctx.master, ctx.settings, ctx.view);
    if (!session.IsOpen()) {
        ctx.view.ShowMessage(msg::OpenFailed);
        return;
    }
    ctx.view.ShowMessage(ctx.master.Calibrate() == modbus::StatusOk ? msg::CalibrationOk
                                                                      : msg::CalibrationFailed);
}

void RunSetParameterIn(const CommandContext& ctx)
{
    OpenPortSession session(ctx.master, ctx.settings, ctx.view);
    if (!session.IsOpen()) {
        ctx.view.ShowMessage(msg::InternalOpenFailed);
        return;
    }
    InternalBlock block{};
    if (ctx.master.ReadInternalParameters(block) != modbus::StatusOk) {
        ctx.view.ShowMessage(msg::InternalReadFailed);
        return;
    }
    InternalTexts texts = TextsFromBlock(block);
    // When the user cancels, the flow ends without a message and nothing is written.
    if (!ctx.view.EditInternalParameters(texts))
        return;
    InternalPayload payload{};
    std::string refusal;
    if (!BuildInternalPayload(texts, payload, refusal)) {
        ctx.view.ShowMessage(refusal);
        return;
    }
    ctx.view.ShowMessage(ctx.master.WriteInternalParameters(payload) == modbus::StatusOk
                             ? msg::InternalWriteOk
                             : msg::InternalWriteFailed);
}
