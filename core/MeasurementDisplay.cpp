/*
 * Turns one decoded reading into gauge settings: voltage and frequency from tenths, current from
 * thousandths and power factor from hundredths, while power and energy also switch precision or
 * units at their thresholds and power takes the alarm colour.
 */
#include "core/MeasurementDisplay.h"

namespace {
void ShowPower(const MeasurementValues& v, IGauge& power)
{
    // Below the switch a raw 9999 shows as 999.9 with one decimal; above it integer division turns
    // a raw 12345 into 1234, not 1234.5.
    if (v.power < PowerPrecisionSwitch) {
        power.SetPrecision(1);
        power.SetValue(v.power / 10.0);
    } else {
        // Above 999.9 W the tenths are cut off, not rounded.
        power.SetPrecision(0);
        power.SetValue(static_cast<double>(v.power / 10));
    }
    power.SetFontColor(v.AlarmOn() ? GaugeColorRed : GaugeColorAqua);
}

void ShowEnergy(const MeasurementValues& v, IGauge& energy)
{
    // 9999 Wh shows as whole watt-hours; 10000 Wh shows as 10.00 kWh with two decimals.
    if (v.energy < EnergyKiloSwitch) {
        energy.SetPrecision(0);
        energy.SetUnitsText("Wh");
        energy.SetValue(static_cast<double>(v.energy));
    } else {
        energy.SetPrecision(2);
        energy.SetUnitsText("kWh");
        energy.SetValue(v.energy / 1000.0);
    }
}
} // namespace

void ShowReading(const MeasurementValues& v, const Gauges& gauges)
{
    GaugeOf(gauges, GaugeId::Voltage).SetValue(v.voltage / 10.0);
    GaugeOf(gauges, GaugeId::Current).SetValue(v.current / 1000.0);
    ShowPower(v, GaugeOf(gauges, GaugeId::Power));
    ShowEnergy(v, GaugeOf(gauges, GaugeId::Energy));
    GaugeOf(gauges, GaugeId::Frequency).SetValue(v.frequency / 10.0);
    GaugeOf(gauges, GaugeId::PowerFactor).SetValue(v.powerFactor / 100.0);
}
