/*
 * Formats gauge numbers, with optional units, as text, and unpacks colour words in blue-green-red
 * order into QColor.
 */
#include "display/GaugeFormat.h"

#include <algorithm>

QString FormatGaugeDigits(double value, int precision)
{
    // A precision of 15 becomes 10 and a precision of -2 becomes 0.
    return QString::number(value, 'f', std::clamp(precision, 0, MaxGaugePrecision));
}

QString FormatGaugeText(double value, int precision, const QString& units)
{
    const QString digits = FormatGaugeDigits(value, precision);
    return units.isEmpty() ? digits : digits + QLatin1Char(' ') + units;
}

QColor ColorFromBgr(uint32_t bgr)
{
    constexpr uint32_t byteMask = 0xFF;
    // Example: 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
    return QColor(static_cast<int>(bgr & byteMask), static_cast<int>((bgr >> 8) & byteMask),
                  static_cast<int>((bgr >> 16) & byteMask));
}
