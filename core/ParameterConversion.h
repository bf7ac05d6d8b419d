#pragma once
// Between the module's parameter registers and the parameter settings dialog.
#include "core/ParameterValues.h"
#include "modbus/ModuleBlocks.h"

// Registers 0..6 as the dialog shows them: STD voltage and STD power in whole units
// (the registers count tenths; the remainder is dropped).
ParameterValues ParametersFromBlock(const ParameterBlock& block);
// Register 3, which the user never sees but which goes back as it was read.
uint16_t HiddenParameterRegister(const ParameterBlock& block);
// Registers 0..3 for the write: current ratio, alarm power, address, register 3, each low
// byte first. Only the low 16 bits of each dialog value travel.
ParameterPayload BuildParameterPayload(const ParameterValues& values, uint16_t hiddenRegister);
