#include "modbus/CModBusRtu.h"

CModBusRtu::~CModBusRtu()
{
    port_.Close();
}

bool CModBusRtu::OpenPort(const std::string& devicePath, uint32_t baudRate)
{
    port_.SetDevicePath(devicePath);
    port_.SetBaudRate(baudRate);
    return port_.Open();
}

void CModBusRtu::SetTrace(FrameTrace* trace)
{
    trace_ = trace;
    port_.SetLineObserver(trace);
}

ExchangeResult CModBusRtu::Traced(const ExchangeResult& result)
{
    exchangeEnd_ = std::chrono::steady_clock::now();
    if (trace_ != nullptr)
        trace_->ReplyEnded(result);
    return result;
}
