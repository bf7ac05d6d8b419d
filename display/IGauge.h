#pragma once
// The four settings the program ever changes on a value display.
#include <cstdint>
#include <string>

// Colours are 0x00BBGGRR values, as the module program has always used them.
constexpr uint32_t GaugeColorRed = 0x0000FF;
constexpr uint32_t GaugeColorAqua = 0xFFFF00;

class IGauge {
public:
    virtual ~IGauge() = default;
    virtual void SetValue(double value) = 0;
    virtual void SetPrecision(int decimals) = 0;
    virtual void SetUnitsText(const std::string& units) = 0;
    virtual void SetFontColor(uint32_t color) = 0;
};
