/*
 * Converts layouts given in dialog units into pixels from one font's metrics. The constructor
 * measures the average letter width and the line height once. Every conversion scales by those two
 * stored values and rounds to the nearest pixel. Place and SizeDialog apply the converted geometry
 * to widgets.
 */
#include "dialogs/DialogUnits.h"

#include <QDialog>
#include <QString>
#include <QWidget>

namespace {

constexpr int QuartersPerChar = 4;
constexpr int EighthsPerChar = 8;

// The average width as Windows takes it: the 52 letters a-z and A-Z, rounded.
int AverageLetterWidth(const QFontMetrics& metrics)
{
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const int count = static_cast<int>(letters.size());
    // Adding half the count rounds to nearest: a 52-letter advance of 370 px gives (370 + 26) / 52
    // = 7.
    return (metrics.horizontalAdvance(letters) + count / 2) / count;
}

// units × perChar / parts, rounded to the nearest pixel.
int Scale(int units, int perChar, int parts)
{
    // Example: 10 horizontal units with a 7 px average width give (70 + 2) / 4 = 18, so 17.5
    // rounds up.
    return (units * perChar + parts / 2) / parts;
}

}  // namespace

DialogUnits::DialogUnits(const QFontMetrics& metrics)
    : averageCharWidth_(AverageLetterWidth(metrics)), charHeight_(metrics.height())
{
}

QSize DialogUnits::ToPixels(int widthDu, int heightDu) const
{
    return {Scale(widthDu, averageCharWidth_, QuartersPerChar), Scale(heightDu, charHeight_, EighthsPerChar)};
}

QRect DialogUnits::ToPixels(const DuRect& rect) const
{
    return {Scale(rect.x, averageCharWidth_, QuartersPerChar), Scale(rect.y, charHeight_, EighthsPerChar),
            Scale(rect.width, averageCharWidth_, QuartersPerChar),
            Scale(rect.height, charHeight_, EighthsPerChar)};
}

void DialogUnits::Place(QWidget& widget, const DuRect& rect) const
{
    widget.setGeometry(ToPixels(rect));
}

void DialogUnits::SizeDialog(QDialog& dialog, int widthDu, int heightDu) const
{
    // A fixed size sets both minimum and maximum, so the user cannot resize the dialog.
    dialog.setFixedSize(ToPixels(widthDu, heightDu));
}
