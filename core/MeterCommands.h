#pragma once
// Set Parameters and Clear Energy, run on a worker. Each opens the port first and closes it
// on every way out, after the user has dismissed its message.
#include "core/CommandContext.h"

void RunSetParameters(const CommandContext& ctx);
void RunClearEnergy(const CommandContext& ctx);
