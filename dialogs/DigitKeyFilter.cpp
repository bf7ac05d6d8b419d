#include "dialogs/DigitKeyFilter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QString>

namespace {

// A key that would put a character other than a digit into the text. Editing and navigation keys
// and shortcuts such as Ctrl+V carry no printable text or a command modifier, and pass.
bool TypesNonDigit(const QKeyEvent& key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    for (const QChar c : key.text()) {
        if (c.isPrint() && !(c >= u'0' && c <= u'9'))
            return true;
    }
    return false;
}

}  // namespace

DigitKeyFilter::DigitKeyFilter(QObject& field) : QObject(&field)
{
    field.installEventFilter(this);
}

bool DigitKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && TypesNonDigit(*static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}
