#pragma once
// The application's style as chosen (the default, or -style), with one change: a push button
// that has the focus always shows the style's focus frame. Styles such as Fusion draw it only
// after the user has pressed a key in the window, so the window's first focus (Cancel) and a
// button reached by a click show no sign of which button Enter or Space would press.
#include <QProxyStyle>

class FocusFrameStyle : public QProxyStyle {
public:
    // `key`: the name of the style to draw with, as QStyleFactory knows it.
    explicit FocusFrameStyle(const QString& key);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};
