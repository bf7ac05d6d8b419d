/*
 * Keeps one CModBusRtu port usable through faults. Each read clears the last read's flags, reopens
 * a port that a fault closed, and closes it again when the transfer fails. EndRound closes the
 * port after a round in which nothing answered. Opened records the open's failure, and both Open
 * and the reopen path use it.
 */
#include "reader/MeterLine.h"

MeterLine::MeterLine(CModBusRtu& modbus, PortName port, uint32_t baudRate)
    : modbus_(modbus), port_(std::move(port)), baudRate_(baudRate)
{
}

bool MeterLine::Open()
{
    return Opened(modbus_.OpenPort(port_.devicePath, baudRate_));
}

bool MeterLine::Opened(bool opened)
{
    // Cleared on success, so OpenFailure reports kind None after a good open or reopen.
    openFailure_ = opened ? PortError{} : modbus_.Port().LastFailure();
    return opened;
}

ExchangeResult MeterLine::ReadMeasurement(uint8_t address, MeasurementRecord& record)
{
    // Reset on every read, so the accessors describe only the latest one.
    reopened_ = false;
    notOpened_ = false;
    portFailure_ = PortError{};
    if (!modbus_.Port().IsOpen()) {
        if (!Opened(modbus_.Port().Reopen())) {
            notOpened_ = true;
            // The reopen's failure is copied, so PortFailure gives the reason whichever way the
            // read failed.
            portFailure_ = openFailure_;
            return ExchangeResult::Failed(ExchangeError::PortFailure);
        }
        reopened_ = true;
    }
    modbus_.SetAddress(address);
    const ExchangeResult result = modbus_.ReadMeasurement(record);
    if (result.error == ExchangeError::PortFailure) {
        portFailure_ = modbus_.Port().LastFailure();
        // Closing here sends the next ReadMeasurement down the reopen path.
        modbus_.Port().Close();
    }
    return result;
}

void MeterLine::EndRound(bool anyAnswered)
{
    if (!anyAnswered)
        modbus_.Port().Close();
}
