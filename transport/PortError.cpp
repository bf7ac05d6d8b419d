/*
 * Maps an errno to the kind of port failure the program acts on. Absent-device codes become
 * NotFound, and any code not listed becomes Other. HungUp and LineGone never come from an errno
 * here.
 */
#include "transport/PortError.h"

#include <cerrno>

PortErrorKind PortErrorKindOf(int errnoValue)
{
    switch (errnoValue) {
    case 0: return PortErrorKind::None;
    case ENOENT:
    case ENODEV:
    case ENXIO: return PortErrorKind::NotFound;
    case EACCES:
    case EPERM: return PortErrorKind::Permission;
    case EBUSY: return PortErrorKind::Busy;
    case ENOTTY: return PortErrorKind::NotSerialPort;
    case EIO: return PortErrorKind::Io;
    default: return PortErrorKind::Other;
    }
}
