#pragma once
// Calibrate (after the password dialog, on the window's thread) and Set Parameter In, run on
// a worker with the same port discipline as the meter commands.
#include "core/CommandContext.h"

void RunCalibrate(const CommandContext& ctx);
void RunSetParameterIn(const CommandContext& ctx);
