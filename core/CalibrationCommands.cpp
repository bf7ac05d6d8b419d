#include "core/CalibrationCommands.h"

#include "core/InternalConversion.h"
#include "core/Messages.h"
#include "core/OpenPortSession.h"

void RunCalibrate(const CommandContext& ctx)
{
    OpenPortSession session(ctx.master, ctx.settings);
    if (!session.IsOpen()) {
        ctx.view.ShowFailure(msg::OpenFailed, session.FailureDetails());
        return;
    }
    if (const int status = ctx.master.Calibrate(); status != modbus::StatusOk) {
        ctx.view.ShowFailure(msg::CalibrationFailed, ExchangeDetails(ctx, status));
        return;
    }
    ctx.view.ShowMessage(msg::CalibrationOk);
}

void RunSetParameterIn(const CommandContext& ctx)
{
    OpenPortSession session(ctx.master, ctx.settings);
    if (!session.IsOpen()) {
        ctx.view.ShowFailure(msg::InternalOpenFailed, session.FailureDetails());
        return;
    }
    InternalBlock block{};
    if (const int status = ctx.master.ReadInternalParameters(block); status != modbus::StatusOk) {
        ctx.view.ShowFailure(msg::InternalReadFailed, ExchangeDetails(ctx, status));
        return;
    }
    InternalTexts texts = TextsFromBlock(block);
    if (!ctx.view.EditInternalParameters(texts))
        return;
    InternalPayload payload{};
    std::string refusal;
    if (!BuildInternalPayload(texts, payload, refusal)) {
        ctx.view.ShowMessage(refusal);
        return;
    }
    if (const int status = ctx.master.WriteInternalParameters(payload); status != modbus::StatusOk) {
        ctx.view.ShowFailure(msg::InternalWriteFailed, ExchangeDetails(ctx, status));
        return;
    }
    ctx.view.ShowMessage(msg::InternalWriteOk);
}
