#pragma once
// A Win32 error code (GetLastError) as the port reports it: translated here, once, into the kind
// the program acts on, and into the system's message in UTF-8.
#include "transport/PortError.h"

#include <string>

// Opening: ERROR_ACCESS_DENIED is another program holding the port, since Windows opens a COM
// port for one handle only.
PortErrorKind PortErrorKindOfWin32(unsigned long code);
// During a transfer on an open port: the codes with which the drivers fail a port whose adapter
// was unplugged (and Wine one whose pseudo-terminal lost its far end) mean the line hung up.
PortErrorKind TransferFailureKindOfWin32(unsigned long code);
// The system's message for the code (FormatMessageW), without its closing line break;
// "Unknown error <code>" where the system has none.
std::string Win32ErrorMessage(unsigned long code);
