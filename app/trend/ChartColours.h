#pragma once
// The trend charts' colours, taken from the palette so that a dark desktop gets dark charts:
// the background and the text as the palette's base and text, the grid, the axes and the
// cursor between the two, and the curve a blue that keeps a contrast of at least 3:1 against
// the background (made lighter or darker as far as that needs).
#include <QColor>
#include <QPalette>

struct ChartColours {
    QColor background;
    QColor text;
    QColor grid;
    QColor axis;
    QColor cursor;
    QColor curve;
};

ChartColours ChartColoursFrom(const QPalette& palette);
// The contrast ratio of two colours as WCAG 2 defines it: 1 (none) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);
// The curve's contrast against the background, at least.
constexpr double MinCurveContrast = 3.0;
