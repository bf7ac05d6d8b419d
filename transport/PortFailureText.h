#pragma once
// What a person is told about a port that failed: which COM port, its device (escaped for a
// terminal), the system's reason and, where one helps, a hint chosen from the failure's kind.
// The one place that words these, for the window and the tools alike.
#include "transport/PortError.h"
#include "transport/PortName.h"

#include <string>

// "COM3 (/dev/ttyUSB2)"; on Windows "COM3" alone when that is its device
std::string PortLocation(const PortName& port);
// A hint for the kind, or empty when none helps (e.g. "hint: another program holds the port;
// close it first").
std::string PortFailureHint(PortErrorKind kind, const PortName& port);
// "COM3 (/dev/ttyUSB2): 'open' failed with the following error: ...", then the hint on a
// line of its own when there is one.
std::string DescribePortFailure(const PortName& port, const PortError& failure);
