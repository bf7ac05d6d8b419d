#include "modbus/CModBusRtu.h"

CModBusRtu::~CModBusRtu()
{
    port_.Close();
}

bool CModBusRtu::OpenPort(uint8_t portNumber, uint32_t baudRate)
{
    port_.SetPortNumber(portNumber);
    port_.SetBaudRate(baudRate);
    return port_.Open();
}

void CModBusRtu::SetTrace(FrameTrace* trace)
{
    trace_ = trace;
    port_.SetLineObserver(trace);
}

int CModBusRtu::Traced(int status)
{
    exchangeEnd_ = std::chrono::steady_clock::now();
    if (trace_ != nullptr)
        trace_->ReplyEnded(status);
    return status;
}
