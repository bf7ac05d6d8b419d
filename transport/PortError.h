#pragma once
// Why the port failed, as a kind the program can act on, beside the errno and the text.
// The errno is translated into a kind here, once; hints and messages are chosen from the
// kind, never from the text (which follows the system's language).
#include <string>

enum class PortErrorKind {
    None,          // no failure (a short transfer only leaves its text)
    NotFound,      // no such device: the adapter is unplugged, or the name is wrong
    Permission,    // the user may not open the device
    Busy,          // another program holds the port
    NotSerialPort, // the path is no terminal device
    Io,            // the device failed a transfer
    HungUp,        // the far end went away while the port was open
    LineGone,      // the name leads elsewhere now (transport/LineIdentity): left alone
    Other,         // anything else (an unsupported baud rate, out of descriptors ...)
};

struct PortError {
    PortErrorKind kind = PortErrorKind::None;
    int errnoValue = 0;
    std::string text;   // "'open' failed with the following error: ..." and the like
};

PortErrorKind PortErrorKindOf(int errnoValue);
