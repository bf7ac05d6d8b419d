/*
 * Both commands open the port through CommandPort and stop at the first step that fails, its
 * message already shown; only a full success ends with a confirming message.
 */
#include "core/CalibrationCommands.h"

#include "core/CommandPort.h"
#include "core/InternalConversion.h"
#include "core/Messages.h"

void RunCalibrate(const CommandContext& ctx)
{
    const CommandPort port(ctx, msg::OpenFailed);
    if (port.IsOpen() && port.Succeeded(ctx.master.Calibrate(), msg::CalibrationFailed))
        ctx.view.ShowMessage(msg::CalibrationOk);
}

void RunSetParameterIn(const CommandContext& ctx)
{
    const CommandPort port(ctx, msg::InternalOpenFailed);
    InternalBlock block{};
    if (!port.IsOpen() || !port.Succeeded(ctx.master.ReadInternalParameters(block), msg::InternalReadFailed))
        return;
    InternalTexts texts = TextsFromBlock(block);
    // Cancelling the dialog ends the command silently, with nothing written.
    if (!ctx.view.EditInternalParameters(texts))
        return;
    InternalPayload payload{};
    std::string refusal;
    // A refused text is a plain message, not a failure, and nothing is sent.
    if (!BuildInternalPayload(texts, payload, refusal)) {
        ctx.view.ShowMessage(refusal);
        return;
    }
    if (port.Succeeded(ctx.master.WriteInternalParameters(payload), msg::InternalWriteFailed))
        ctx.view.ShowMessage(msg::InternalWriteOk);
}
