#pragma once
// Where COM<n> leads. The one place that owns the rule:
//   VEVOZI_COM<n> set and not empty -> that path (a /dev/ttyS*, a /dev/serial/by-id link,
//                                      the simulator's link ...; on Windows another
//                                      driver's device such as \\.\CNCA0)
//   otherwise, on Linux              -> /dev/ttyUSB<n-1>, where USB-RS485 adapters appear;
//   otherwise, on Windows            -> COM<n>, the system's own name for the port.
#include "transport/PortName.h"

#include <string>

std::string ComPortDevicePath(int portNumber);
// "COM<n>"
std::string ComName(int portNumber);
// n for a name "COM<n>" (any case, 1 to 255); 0 for any other name.
int ComNumberOf(const std::string& name);
std::string ComPortEnvironmentName(int portNumber);
