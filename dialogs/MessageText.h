#pragma once
// Fills the numbered places (%1, %2, ...) of a message text.
#include <cstdint>
#include <string>

// Replaces the first "%<argNumber>" in `text` with `value` in decimal.
std::string FillArgument(std::string text, int argNumber, uint32_t value);
