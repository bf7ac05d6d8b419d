/*
 * Creates dialog controls as children of the widget passed in, so Qt's parent ownership deletes
 * them with it. Each control is placed by converting dialog-unit rectangles through the
 * DialogUnits made from the dialog's font. SetUpDialogFrame must run first, because it sets that
 * font and returns the units the later builders place with.
 */
#include "dialogs/DialogControls.h"

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

DialogUnits SetUpDialogFrame(QDialog& dialog, const QString& title, const QFont& font, int widthDu,
                             int heightDu)
{
    // CustomizeWindowHint turns off the default title-bar buttons, so only the listed ones show: a
    // title, the system menu and the close button, with no minimize or maximize.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog.setModal(true);
    dialog.setWindowTitle(title);
    // The font is set before the units are made, because the units come from this dialog's font
    // metrics.
    dialog.setFont(font);
    const DialogUnits units(dialog.fontMetrics());
    units.SizeDialog(dialog, widthDu, heightDu);
    return units;
}

QPushButton* AddButton(QDialog& dialog, const DialogUnits& units, const QString& caption, const DuRect& place)
{
    auto* button = new QPushButton(caption, &dialog);
    button->setAccessibleName(caption);
    units.Place(*button, place);
    return button;
}

QLabel* AddLabel(QWidget& parent, const DialogUnits& units, const QString& caption, const DuRect& place)
{
    auto* label = new QLabel(caption, &parent);
    units.Place(*label, place);
    return label;
}

QLineEdit* AddField(QWidget& parent, const DialogUnits& units, const QString& caption, const DuRect& place)
{
    auto* field = new QLineEdit(&parent);
    field->setAccessibleName(caption);
    units.Place(*field, place);
    return field;
}

QLineEdit* AddCaptionedField(QWidget& parent, const DialogUnits& units, const QString& caption,
                             const DuRect& captionPlace, const DuRect& fieldPlace)
{
    AddLabel(parent, units, caption, captionPlace);
    return AddField(parent, units, caption, fieldPlace);
}

QComboBox* AddComboBox(QWidget& parent, const DialogUnits& units, const QString& caption, const DuRect& place)
{
    auto* list = new QComboBox(&parent);
    list->setAccessibleName(caption);
    // The height given includes the dropped-down part; closed, the box takes its natural height.
    const QRect pixels = units.ToPixels(place);
    // Only x, y and width come from the rectangle.
    list->setGeometry(pixels.x(), pixels.y(), pixels.width(), list->sizeHint().height());
    return list;
}

void ChainTabOrder(const std::vector<QWidget*>& widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        // The first widget has no predecessor. A list of zero or one widgets therefore sets no
        // order.
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}
