#include "reader/MeterLine.h"

MeterLine::MeterLine(CModBusRtu& modbus, uint8_t portNumber, uint32_t baudRate)
    : modbus_(modbus), portNumber_(portNumber), baudRate_(baudRate)
{
}

bool MeterLine::Open()
{
    if (modbus_.OpenPort(portNumber_, baudRate_)) {
        openFailure_ = PortError{};
        return true;
    }
    openFailure_ = modbus_.Port().LastFailure();
    return false;
}

int MeterLine::ReadMeasurement(MeasurementRecord& record)
{
    reopened_ = false;
    notOpened_ = false;
    portFailure_ = PortError{};
    if (!modbus_.Port().IsOpen()) {
        if (!Open()) {
            notOpened_ = true;
            portFailure_ = openFailure_;
            return modbus::StatusPortFailure;
        }
        reopened_ = true;
    }
    const int status = modbus_.ReadMeasurement(record);
    if (status == modbus::StatusPortFailure)
        portFailure_ = modbus_.Port().LastFailure();
    if (status != modbus::StatusOk)
        modbus_.Port().Close();
    return status;
}
