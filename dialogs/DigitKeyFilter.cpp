#include "dialogs/DigitKeyFilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>

namespace {

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Control characters (Backspace, Enter, Escape, the codes of Ctrl+letter) put nothing into
// the text; anything else would, printable or not.
bool PutsIntoText(QChar c)
{
    return c.category() != QChar::Other_Control;
}

bool HoldsNonDigit(const QString& text)
{
    for (const QChar c : text) {
        if (PutsIntoText(c) && !IsDigit(c))
            return true;
    }
    return false;
}

bool HoldsFormattingCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

// Keys held with Ctrl or Ctrl+Shift alone are the field's commands (select all, copy, paste,
// undo): it puts their text in only when that is a formatting character such as a zero-width
// joiner. Any other modifier (Alt, Ctrl+Alt, Meta) leaves the key's text to be typed.
bool TypesNonDigit(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers chord = key.modifiers() & ~Qt::KeypadModifier;
    if (chord == Qt::ControlModifier || chord == (Qt::ControlModifier | Qt::ShiftModifier))
        return HoldsFormattingCharacter(key.text());
    return HoldsNonDigit(key.text());
}

QString DigitsIn(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (IsDigit(c))
            digits += c;
    }
    return digits;
}

// A line edit tells an input method that it takes composed text, whatever its attributes say;
// here the answer is no, so that a Chinese input method leaves these fields to the keys.
bool RefuseInputMethod(QObject& field, QInputMethodQueryEvent& query)
{
    if (!(query.queries() & Qt::ImEnabled))
        return false;
    field.event(&query);  // the field answers the other queries
    query.setValue(Qt::ImEnabled, false);
    return true;
}

// Text that an input method commits anyway goes in with its digits only.
bool KeepCommittedDigits(QObject& field, const QInputMethodEvent& composed)
{
    if (!HoldsNonDigit(composed.commitString()))
        return false;
    // The same event with only the digits of its committed text.
    QInputMethodEvent digitsOnly(composed.preeditString(), composed.attributes());
    digitsOnly.setCommitString(DigitsIn(composed.commitString()), composed.replacementStart(),
                               composed.replacementLength());
    QCoreApplication::sendEvent(&field, &digitsOnly);
    return true;
}

}  // namespace

DigitKeyFilter::DigitKeyFilter(QLineEdit& field) : QObject(&field)
{
    field.installEventFilter(this);
}

bool DigitKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return TypesNonDigit(*static_cast<QKeyEvent*>(event));
    case QEvent::InputMethodQuery:
        return RefuseInputMethod(*watched, *static_cast<QInputMethodQueryEvent*>(event));
    case QEvent::InputMethod:
        return KeepCommittedDigits(*watched, *static_cast<QInputMethodEvent*>(event));
    default:
        return false;
    }
}
