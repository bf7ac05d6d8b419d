#pragma once
// The four settings the program ever changes on a value display.
#include "core/Readouts.h"

#include <cstdint>
#include <string>

class IGauge {
public:
    virtual ~IGauge() = default;
    virtual void SetValue(double value) = 0;
    virtual void SetPrecision(int decimals) = 0;
    virtual void SetUnitsText(const std::string& units) = 0;
    virtual void SetFontColor(uint32_t color) = 0;
};
