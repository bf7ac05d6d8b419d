#pragma once
// A device path as it may be shown on a terminal or in a window: control characters (which
// could move the cursor or recolour a terminal) and bytes that are no UTF-8 come out as \xNN,
// a backslash as \\. Everything else, other scripts included, stays as it is.
#include <string>

std::string PrintableDeviceName(const std::string& path);
