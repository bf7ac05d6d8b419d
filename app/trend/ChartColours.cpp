/*
 * Derives the chart colours from a palette. Grid, axis and cursor are mixed from the base colour
 * toward the text by fixed shares. The curve starts as a fixed blue and is stepped in HSL
 * lightness until its WCAG contrast ratio with the background reaches MinCurveContrast.
 */
#include "app/trend/ChartColours.h"

#include <algorithm>
#include <cmath>

namespace {
const QColor CurveBlue(0x20, 0x6a, 0xc8);
constexpr double GridShare = 0.15;     // of the way from the background to the text
constexpr double AxisShare = 0.45;
constexpr double CursorShare = 0.7;
constexpr int LightnessStep = 8;       // of 255, per try

QColor Between(const QColor& from, const QColor& to, double share)
{
    // A per-channel linear mix, rounded: share 0 gives from and 1 gives to; a channel going from 0
    // to 200 at 0.15 gives 30.
    const auto mix = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

double Luminance(const QColor& colour)
{
    // Turns sRGB channels into linear light, then applies the WCAG luminance weights.
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// The blue, lighter on a dark background and darker on a light one, until it stands out.
QColor CurveOn(const QColor& background)
{
    QColor curve = CurveBlue;
    // A dark background (luminance below 0.5) pushes the blue lighter, and a light one pushes it
    // darker.
    const int direction = Luminance(background) < 0.5 ? 1 : -1;
    while (ContrastRatio(curve, background) < MinCurveContrast) {
        const int lightness = curve.hslHue() < 0 ? 0 : curve.lightness() + direction * LightnessStep;
        // Stops at either end of the lightness range and returns the last colour tried, even if it
        // is still below the minimum.
        if (lightness < 0 || lightness > 255)
            break;
        curve.setHsl(curve.hslHue(), curve.hslSaturation(), lightness);
    }
    return curve;
}
} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The 0.05 terms follow WCAG: white (1.0) on black (0) gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

ChartColours ChartColoursFrom(const QPalette& palette)
{
    const QColor background = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    return {background,
            text,
            Between(background, text, GridShare),
            Between(background, text, AxisShare),
            Between(background, text, CursorShare),
            CurveOn(background)};
}
