#pragma once
// Pure helpers of the value display: the text it shows and its colour values.
#include <QColor>
#include <QString>

#include <cstdint>

// More decimals than this add nothing a double can hold for the module's readings.
constexpr int MaxGaugePrecision = 10;

// The number as shown: rounded to `precision` decimals, an exact half away from zero (0.125 with
// two decimals shows 0.13), never truncated; callers that want digits cut off cut them before.
// A precision outside 0..MaxGaugePrecision is taken as the nearest bound.
QString FormatGaugeDigits(double value, int precision);

// The number followed by a space and the units, or the number alone when there are no units.
QString FormatGaugeText(double value, int precision, const QString& units);

// Colours arrive as 0x00BBGGRR: red in the low byte, blue in the third.
QColor ColorFromBgr(uint32_t bgr);
