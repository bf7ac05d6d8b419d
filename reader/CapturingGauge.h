#pragma once
// A readout that keeps what it was told instead of drawing it, so that the reader shows a
// reading exactly as the window's ShowReading scales it.
#include "core/GaugeId.h"
#include "display/IGauge.h"

#include <string>

// One readout's state: the value with the precision, units and digit colour in force.
struct GaugeReading {
    double value = 0.0;
    int precision = 0;
    std::string units;
    uint32_t color = GaugeColorAqua;
};

class CapturingGauge : public IGauge {
public:
    // Starts from the readout's own settings, as the window's gauges do.
    explicit CapturingGauge(const GaugeDefaults& defaults);

    void SetValue(double value) override { reading_.value = value; }
    void SetPrecision(int decimals) override { reading_.precision = decimals; }
    void SetUnitsText(const std::string& units) override { reading_.units = units; }
    void SetFontColor(uint32_t color) override { reading_.color = color; }

    const GaugeReading& Reading() const { return reading_; }

private:
    GaugeReading reading_;
};
