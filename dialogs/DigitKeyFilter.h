#pragma once
// Lets only the digits 0 to 9 be typed into a field, from the keyboard (whatever the modifiers)
// or from an input method, which it also switches off for the field. Unlike a validator it
// judges what is typed, not the whole text, so a text that the program puts in with
// hexadecimal letters stays editable; a paste is not typing and keeps its characters.
#include <QObject>

class QEvent;
class QLineEdit;

class DigitKeyFilter : public QObject {
    Q_OBJECT
public:
    // Installs itself on `field`, which owns it.
    explicit DigitKeyFilter(QLineEdit& field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
