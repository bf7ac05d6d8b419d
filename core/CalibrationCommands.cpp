#include "core/CalibrationCommands.h"

#include "core/InternalConversion.h"
#include "core/Messages.h"
#include "core/OpenPortSession.h"

void RunCalibrate(const CommandContext& ctx)
{
    OpenPortSession session(ctx.master, ctx.line);
    if (!session.IsOpen()) {
        ctx.view.ShowFailure(msg::OpenFailed, session.FailureDetails());
        return;
    }
    if (const ExchangeResult result = ctx.master.Calibrate(); !result.Ok()) {
        ctx.view.ShowFailure(msg::CalibrationFailed, ExchangeDetails(ctx, result));
        return;
    }
    ctx.view.ShowMessage(msg::CalibrationOk);
}

void RunSetParameterIn(const CommandContext& ctx)
{
    OpenPortSession session(ctx.master, ctx.line);
    if (!session.IsOpen()) {
        ctx.view.ShowFailure(msg::InternalOpenFailed, session.FailureDetails());
        return;
    }
    InternalBlock block{};
    if (const ExchangeResult result = ctx.master.ReadInternalParameters(block); !result.Ok()) {
        ctx.view.ShowFailure(msg::InternalReadFailed, ExchangeDetails(ctx, result));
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
    if (const ExchangeResult result = ctx.master.WriteInternalParameters(payload); !result.Ok()) {
        ctx.view.ShowFailure(msg::InternalWriteFailed, ExchangeDetails(ctx, result));
        return;
    }
    ctx.view.ShowMessage(msg::InternalWriteOk);
}
