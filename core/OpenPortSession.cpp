#include "core/OpenPortSession.h"

#include "core/FailureDetails.h"

OpenPortSession::OpenPortSession(CModBusRtu& master, const PortSettings& settings)
    : master_(master), opened_(master.OpenPort(settings.portNumber, settings.baudRate))
{
    if (!opened_)
        failure_ = OpenFailureDetails(settings.portNumber, master.Port());
}

OpenPortSession::~OpenPortSession()
{
    master_.Port().Close();
}
