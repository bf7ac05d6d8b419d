#include "reader/MeterLine.h"

MeterLine::MeterLine(CModBusRtu& modbus, PortName port, uint32_t baudRate)
    : modbus_(modbus), port_(std::move(port)), baudRate_(baudRate)
{
}

bool MeterLine::Open()
{
    if (modbus_.OpenPort(port_.devicePath, baudRate_)) {
        openFailure_ = PortError{};
        return true;
    }
    openFailure_ = modbus_.Port().LastFailure();
    return false;
}

ExchangeResult MeterLine::ReadMeasurement(uint8_t address, MeasurementRecord& record)
{
    reopened_ = false;
    notOpened_ = false;
    portFailure_ = PortError{};
    if (!modbus_.Port().IsOpen()) {
        if (!Open()) {
            notOpened_ = true;
            portFailure_ = openFailure_;
            return ExchangeResult::Failed(ExchangeError::PortFailure);
        }
        reopened_ = true;
    }
    modbus_.SetAddress(address);
    const ExchangeResult result = modbus_.ReadMeasurement(record);
    if (result.error == ExchangeError::PortFailure) {
        portFailure_ = modbus_.Port().LastFailure();
        modbus_.Port().Close();
    }
    return result;
}

void MeterLine::EndRound(bool anyAnswered)
{
    if (!anyAnswered)
        modbus_.Port().Close();
}
