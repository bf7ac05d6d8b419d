#pragma once
// Lets only the digits 0 to 9 be typed into a field. Unlike a validator it judges each key, not
// the whole text, so a text that the program puts in with hexadecimal letters stays editable.
#include <QObject>

class QEvent;

class DigitKeyFilter : public QObject {
    Q_OBJECT
public:
    // Installs itself on `field`, which owns it.
    explicit DigitKeyFilter(QObject& field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
