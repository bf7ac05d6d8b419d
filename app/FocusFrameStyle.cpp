/*
 * Adds the keyboard-focus-change state to a focused push button's option before the wrapped style
 * draws it; every other element, and an unfocused button, passes through unchanged.
 */
#include "app/FocusFrameStyle.h"

#include <QStyleOptionButton>

FocusFrameStyle::FocusFrameStyle(const QString& key) : QProxyStyle(key) {}

void FocusFrameStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element == CE_PushButton && button != nullptr && (option->state & State_HasFocus)) {
        // A copy is needed because the caller's option is const.
        QStyleOptionButton focused = *button;
        focused.state |= State_KeyboardFocusChange;
        QProxyStyle::drawControl(element, &focused, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}
