#pragma once
// Between the module's internal registers and the hexadecimal texts of the internal
// parameters dialog.
#include "dialogs/InternalTexts.h"
#include "modbus/ModuleBlocks.h"

#include <string>

// Upper-case hexadecimal, four digits per register, most significant register first for the
// 32-bit quantities, the module number in register order, pulse rate and angle correction
// from their low byte only.
InternalTexts TextsFromBlock(const InternalBlock& block);

// Registers 13..21 from the five editable texts, each low byte first. Each text must hold
// exactly its groups of four hexadecimal digits; otherwise nothing is built, `refusal` says
// which field is wrong and false comes back, so that no guessed value reaches the module.
bool BuildInternalPayload(const InternalTexts& texts, InternalPayload& payload,
                          std::string& refusal);
