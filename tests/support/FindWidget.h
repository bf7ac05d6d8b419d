#pragma once
// For widget tests: finds a control by its accessible name, which the program gives every button
// and field (a field takes the caption beside it).
#include <QString>
#include <QWidget>

template <class Widget>
Widget* FindWidget(const QWidget& parent, const QString& accessibleName)
{
    for (Widget* widget : parent.findChildren<Widget*>()) {
        if (widget->accessibleName() == accessibleName)
            return widget;
    }
    return nullptr;
}
