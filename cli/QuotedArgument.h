#pragma once
// Text from the command line, quoted as a message shows it: escaped as device paths are, so
// that a stray control character cannot recolour or move the terminal the message lands on.
#include "transport/DeviceName.h"

#include <string>

inline std::string QuotedArgument(const std::string& text)
{
    return "'" + PrintableDeviceName(text) + "'";
}
