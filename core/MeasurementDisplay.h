#pragma once
// How one good reading reaches the six readouts: scales, the power precision switch at
// 1000.0 W, the Wh/kWh switch at 10000 Wh and the alarm colour. Every step runs after every
// good read, whether or not its value changed.
#include "core/GaugeId.h"
#include "modbus/MeasurementRecord.h"

constexpr uint32_t PowerPrecisionSwitch = 10000;  // raw tenths of a watt
constexpr uint32_t EnergyKiloSwitch = 10000;      // Wh

void ShowReading(const MeasurementValues& values, const Gauges& gauges);
