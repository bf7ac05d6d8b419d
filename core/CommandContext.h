#pragma once
// What every command flow works with: the window's Modbus master, the line the Port settings
// reached when the command started, and the window itself.
#include "core/FailureDetails.h"
#include "core/IMainView.h"
#include "core/PortSettings.h"
#include "modbus/CModBusRtu.h"

struct CommandContext {
    CModBusRtu& master;
    LineSettings line;
    IMainView& view;
};

// The details of a failed exchange of this command: the port and the status it ended with.
inline std::string ExchangeDetails(const CommandContext& ctx, const ExchangeResult& result)
{
    return ExchangeFailureDetails(ctx.line.port, ctx.master.Port(), result);
}
