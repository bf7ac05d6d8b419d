/*
 * Opens the port in the constructor and reports a failure's description to the view; the
 * destructor closes the port whether or not the open worked.
 */
#include "app/OpenPortSession.h"

#include "transport/PortFailureText.h"

OpenPortSession::OpenPortSession(CModBusRtu& master, const PortSettings& settings, IMainView& view)
    : master_(master), opened_(master.OpenPort(settings.portNumber, settings.baudRate))
{
    if (!opened_)
        view.ReportOpenFailure(DescribePortFailure(settings.portNumber, master.Port().LastFailure()));
}

OpenPortSession::~OpenPortSession()
{
    master_.Port().Close();
}
