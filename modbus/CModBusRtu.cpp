/*
 * Owns the serial port and, before every operation, refreshes the exchange's timing from the
 * port's current speed and time-outs.
 */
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
    // The trace gets raw bytes from the port and their roles from the exchange.
    port_.SetLineObserver(trace);
    exchange_.SetAccount(trace);
}

modbus::RtuExchange<CSerial>& CModBusRtu::Exchange()
{
    timing_.frameSilence = FrameSilence(port_.BaudRate());
    timing_.replyPause = port_.Timeouts().readInterval;
    exchange_.SetTiming(timing_);
    return exchange_;
}
