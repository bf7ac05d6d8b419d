#pragma once
// Where COM<n> leads on Linux. The one place that owns the rule:
//   VEVOZI_COM<n> set and not empty -> that path (a /dev/ttyS*, a /dev/serial/by-id link,
//                                      the simulator's link ...)
//   otherwise                        -> /dev/ttyUSB<n-1>, where USB-RS485 adapters appear.
#include "transport/PortName.h"

#include <string>

std::string ComPortDevicePath(int portNumber);
std::string ComPortEnvironmentName(int portNumber);
