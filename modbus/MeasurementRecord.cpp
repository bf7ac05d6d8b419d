/*
 * Decodes the twenty-byte input block register by register; current, power and energy span two
 * registers each, which leaves gaps in the indices.
 */
#include "modbus/MeasurementRecord.h"

namespace {
enum MeasurementRegister : std::size_t {
    VoltageReg = 0,
    CurrentReg = 1,
    PowerReg = 3,
    EnergyReg = 5,
    FrequencyReg = 7,
    PowerFactorReg = 8,
    AlarmReg = 9,
};
}

MeasurementValues DecodeMeasurement(const MeasurementRecord& record)
{
    const uint8_t* r = record.data();
    MeasurementValues v;
    v.voltage = RegisterAt(r, VoltageReg);
    // Registers 1 and 2 holding 0x0010 and 0x0001 give a current of 0x00010010.
    v.current = LowWordFirstAt(r, CurrentReg);
    v.power = LowWordFirstAt(r, PowerReg);
    v.energy = LowWordFirstAt(r, EnergyReg);
    v.frequency = RegisterAt(r, FrequencyReg);
    v.powerFactor = RegisterAt(r, PowerFactorReg);
    v.alarmStatus = RegisterAt(r, AlarmReg);
    return v;
}
