#pragma once
// The check that the internal parameters dialog runs on OK, free of any widget: in the order of
// InternalCheckOrder, each text may hold at most as many characters as its field's limit (the
// digits the program writes into it). The characters themselves are not looked at; converting
// the texts is the caller's matter.
#include <string>

#include "core/InternalTexts.h"

struct ParameterSetInCheck {
    bool ok = false;
    InternalField failingField = InternalField::PulseRate;  // meaningful only when !ok
    std::string message;                                    // UTF-8; empty when ok
};

// Texts are UTF-8; their length is counted in characters, not bytes.
ParameterSetInCheck ValidateParameterSetIn(const InternalTexts& texts);
