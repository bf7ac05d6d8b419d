#pragma once
// Dialog units, the measure in which the dialog layouts are given: a horizontal unit is a
// quarter of the font's average character width, a vertical unit an eighth of its height.
#include <QFontMetrics>
#include <QRect>
#include <QSize>

#include "core/DuRect.h"

class QDialog;
class QWidget;

class DialogUnits {
public:
    explicit DialogUnits(const QFontMetrics& metrics);

    QSize ToPixels(int widthDu, int heightDu) const;
    QRect ToPixels(const DuRect& rect) const;

    void Place(QWidget& widget, const DuRect& rect) const;
    // Fixes the dialog's client area at widthDu × heightDu.
    void SizeDialog(QDialog& dialog, int widthDu, int heightDu) const;

private:
    int averageCharWidth_;
    int charHeight_;
};
