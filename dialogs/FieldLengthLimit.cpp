#include "dialogs/FieldLengthLimit.h"

#include <QLineEdit>
#include <QString>
#include <algorithm>

FieldLengthLimit::FieldLengthLimit(QLineEdit& field, int limit)
    : QObject(&field), field_(field), limit_(limit)
{
    // The field's own maximum cuts what is typed or pasted to what fits.
    field_.setMaxLength(limit_);
    connect(&field_, &QLineEdit::textChanged, this, &FieldLengthLimit::TextChanged);
}

void FieldLengthLimit::SetText(const QString& text)
{
    // The maximum would cut a longer text; it is raised for this one until it fits again.
    field_.setMaxLength(std::max(limit_, static_cast<int>(text.size())));
    field_.setText(text);
}

void FieldLengthLimit::TextChanged()
{
    if (field_.maxLength() <= limit_ || field_.text().size() > limit_)
        return;
    // Lowering the maximum puts the text in anew, which moves the cursor to its end.
    const int cursor = field_.cursorPosition();
    field_.setMaxLength(limit_);
    field_.setCursorPosition(cursor);
}
