/*
 * Makes a read-only, frameless line edit whose base takes the parent's window colour, so status
 * text can be selected yet looks like a label. ShowStatus sets the text and scrolls back to its
 * start.
 */
#include "app/StatusLine.h"

#include <QEvent>
#include <QLineEdit>

namespace {
class StatusLine : public QLineEdit {
public:
    explicit StatusLine(QWidget& parent) : QLineEdit(&parent)
    {
        setReadOnly(true);
        setFrame(false);
        TakeWindowBackground();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QLineEdit::changeEvent(event);
        // setPalette itself raises a PaletteChange, and the flag keeps that event from starting
        // another copy.
        if (event->type() == QEvent::PaletteChange && !settingPalette_)
            TakeWindowBackground();
    }

private:
    void TakeWindowBackground()
    {
        settingPalette_ = true;
        QPalette palette = parentWidget()->palette();
        palette.setBrush(QPalette::Base, palette.brush(QPalette::Window));
        setPalette(palette);
        settingPalette_ = false;
    }
    bool settingPalette_ = false;
};
} // namespace

QLineEdit* MakeStatusLine(QWidget& parent, const QString& accessibleName)
{
    auto* line = new StatusLine(parent);
    line->setAccessibleName(accessibleName);
    return line;
}

void ShowStatus(QLineEdit& line, const QString& text)
{
    line.setText(text);
    // With the cursor at 0, a text longer than the line shows its beginning.
    line.setCursorPosition(0);
}
