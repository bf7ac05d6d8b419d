/*
 * Builds the password dialog: a masked field of at most ten characters with OK and Cancel. accept
 * acts on CheckPassword's verdict. An empty entry does nothing, and a wrong one shows an error box
 * and clears the field. Only a right one closes the dialog as accepted.
 */
#include "dialogs/CDlgPassword.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "dialogs/DialogControls.h"
#include "dialogs/DialogFonts.h"
#include "dialogs/PasswordCheck.h"

namespace {

constexpr int PasswordMaxLength = 10;

}  // namespace

CDlgPassword::CDlgPassword(QWidget* parent) : QDialog(parent)
{
    const DialogUnits units = SetUpDialogFrame(*this, QStringLiteral("Calibration Password"),
                                               DialogFont("Times New Roman", 12), 138, 74);
    auto* ok = AddButton(*this, units, QStringLiteral("Ok"), {81, 46, 36, 14});
    ok->setDefault(true);
    auto* cancel = AddButton(*this, units, QStringLiteral("Cancel"), {20, 46, 36, 14});
    password_ =
        AddCaptionedField(*this, units, QStringLiteral("Password:"), {28, 16, 41, 8}, {63, 13, 46, 14});
    password_->setEchoMode(QLineEdit::Password);
    password_->setMaxLength(PasswordMaxLength);

    ChainTabOrder({ok, cancel, password_});
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &CDlgPassword::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgPassword::reject);
}

void CDlgPassword::accept()
{
    switch (CheckPassword(password_->text().toStdString())) {
    // An empty field shows no message and leaves the dialog open.
    case PasswordVerdict::Empty:
        return;
    case PasswordVerdict::Wrong: {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Password is error!"),
                        QMessageBox::Ok, this);
        box.exec();
        // The field is cleared only after the modal box has closed, so the next try starts from an
        // empty field.
        password_->clear();
        return;
    }
    // Cancel (reject) is the only other way out of the dialog.
    case PasswordVerdict::Right:
        QDialog::accept();
        return;
    }
}
