/*
 * Opens the port when constructed, recording the cause if the open fails, and closes it when
 * destroyed, whether or not the open succeeded.
 */
#include "core/OpenPortSession.h"

#include "core/FailureDetails.h"

OpenPortSession::OpenPortSession(CModBusRtu& master, const LineSettings& line)
    : master_(master), opened_(master.OpenPort(line.port.devicePath, line.baudRate))
{
    if (!opened_)
        failure_ = OpenFailureDetails(line.port, master.Port());
}

OpenPortSession::~OpenPortSession()
{
    master_.Port().Close();
}
