#pragma once
// What every command flow works with: the window's Modbus master, a copy of the Port
// settings taken when the command started, and the window itself.
#include "core/FailureDetails.h"
#include "core/IMainView.h"
#include "core/PortSettings.h"
#include "modbus/CModBusRtu.h"

struct CommandContext {
    CModBusRtu& master;
    PortSettings settings;
    IMainView& view;
};

// The details of a failed exchange of this command: the port and the status it ended with.
inline std::string ExchangeDetails(const CommandContext& ctx, int status)
{
    return ExchangeFailureDetails(ctx.settings.portNumber, ctx.master.Port(), status);
}
