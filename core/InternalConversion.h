#pragma once
// Between the module's internal registers and the hexadecimal texts of the internal
// parameters dialog, as the rows of dialogs/InternalFields.h describe each field.
#include "core/InternalTexts.h"
#include "modbus/ModuleBlocks.h"

#include <string>

// Upper-case hexadecimal, four digits per register, in the registers' order of the field's
// row; pulse rate and angle correction from their low byte only.
InternalTexts TextsFromBlock(const InternalBlock& block);

// Registers 13..21 from the five editable texts, each low byte first. A field of one register
// takes 1 to 4 hexadecimal digits as that register's value; a field of several registers takes
// exactly four digits for each, since a shorter text would split into wrong values. Otherwise
// nothing is built, `refusal` says which field is wrong and false comes back, so that no
// guessed value reaches the module.
bool BuildInternalPayload(const InternalTexts& texts, InternalPayload& payload,
                          std::string& refusal);
