#pragma once
// Keeps a field to `limit` characters while the user types, pastes, drops text or commits it
// from an input method: what does not fit is left out at the cursor, as a typed limit would
// ("345" pasted after "12" under a limit of 4 gives "1234"; a selection makes room first).
// A longer text that the program puts in with SetText stays whole, so that the check on OK can
// refuse it; the limit holds again once an edit has brought the text within it.
#include <QObject>

class QLineEdit;
class QString;

class FieldLengthLimit : public QObject {
    Q_OBJECT
public:
    // Installs itself on `field`, which owns it.
    FieldLengthLimit(QLineEdit& field, int limit);

    void SetText(const QString& text);

private:
    void TextChanged();

    QLineEdit& field_;
    int limit_;
};
