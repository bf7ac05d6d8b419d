#pragma once
// What every command flow works with: the window's Modbus master, a copy of the Port
// settings taken when the command started, and the window itself.
#include "app/IMainView.h"
#include "app/PortSettings.h"
#include "modbus/CModBusRtu.h"

struct CommandContext {
    CModBusRtu& master;
    PortSettings settings;
    IMainView& view;
};
