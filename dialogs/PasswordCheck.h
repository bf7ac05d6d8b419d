#pragma once
// The calibration access check, free of any widget.
#include <string>

enum class PasswordVerdict {
    Empty,  // nothing entered: ignored without a message
    Wrong,
    Right,
};

// Exact, case-sensitive comparison with the access code; blanks count like any character.
PasswordVerdict CheckPassword(const std::string& entered);
