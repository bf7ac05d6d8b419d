/*
 * Seeds the captured reading with the readout's default precision and units; the value and colour
 * keep GaugeReading's own defaults until set.
 */
#include "reader/CapturingGauge.h"

CapturingGauge::CapturingGauge(const GaugeDefaults& defaults)
{
    reading_.precision = defaults.precision;
    reading_.units = defaults.units;
}
