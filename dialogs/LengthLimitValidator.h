#pragma once
// Keeps a field to at most `limit` characters while the user types or pastes, without cutting a
// longer text that the program puts into it: that one stays visible so that the check on OK can
// refuse it. (QLineEdit::setMaxLength would cut it silently.)
#include <QValidator>

class LengthLimitValidator : public QValidator {
    Q_OBJECT
public:
    LengthLimitValidator(int limit, QObject* parent);

    State validate(QString& input, int& position) const override;

private:
    int limit_;
};
