/*
 * Warns about a refused field in a modal box and then, if the field can be seen, sends the user
 * back into it.
 */
#include "dialogs/FieldWarning.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QString>

void RefuseField(QDialog& dialog, QLineEdit& field, const std::string& messageUtf8)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                    QString::fromStdString(messageUtf8), QMessageBox::Ok, &dialog);
    // exec blocks until the box is dismissed, so the focus moves only afterwards.
    box.exec();
    if (!field.isVisibleTo(&dialog))
        return;
    field.setFocus(Qt::OtherFocusReason);
    field.selectAll();
}
