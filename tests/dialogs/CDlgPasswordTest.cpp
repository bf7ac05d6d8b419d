/*
 * Drives a real CDlgPassword through its widgets to pin down its behaviour: Cancel sits left of
 * Ok, the field is masked and keeps ten characters, and the exact access code is accepted by click
 * or Return. Empty input leaves the dialog open silently, each wrong entry brings one critical
 * message box and clears the field, and Escape or the close box reject whatever was typed. Helpers
 * find widgets by their visible captions, and Enter types real key clicks. The tests expect
 * ExecDriven to return the dialog's result, or StillOpen when the callback ends without the dialog
 * closing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialogs/CDlgPassword.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/FindWidget.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/support/QtGtestPrinters.h"

namespace {

// The one entry the dialog accepts; the wrong-entry tests differ from it only by case, surrounding
// blanks or an extra character.
const char* const AccessCode = "QWRT582/4";

QLineEdit* PasswordField(const CDlgPassword& dialog)
{
    // Looked up by the caption "Password:", so changing that label breaks every test that types.
    return FindWidget<QLineEdit>(dialog, "Password:");
}

QPushButton* Button(const CDlgPassword& dialog, const char* caption)
{
    return FindWidget<QPushButton>(dialog, caption);
}

// Focuses and clears first so each call replaces the text; keyClicks sends real key events, so the
// field's own length limit and masking act as they would for a user.
void Enter(const CDlgPassword& dialog, const QString& text)
{
    QLineEdit* field = PasswordField(dialog);
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, text);
}

TEST(CDlgPassword, CancelStandsLeftOfOk)
{
    CDlgPassword dialog;
    // Cancel's right edge must lie strictly left of Ok's left edge.
    EXPECT_LT(Button(dialog, "Cancel")->geometry().right(), Button(dialog, "Ok")->geometry().left());
}

TEST(CDlgPassword, MasksAndStopsAtTenCharacters)
{
    CDlgPassword dialog;
    // Eleven characters go in, and the field itself must drop the last one.
    Enter(dialog, "12345678901");
    EXPECT_EQ(PasswordField(dialog)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(PasswordField(dialog)->text(), "1234567890");
}

TEST(CDlgPassword, AccessCodeAccepts)
{
    CDlgPassword dialog;
    MessageBoxWatcher boxes;

    const int result = ExecDriven(dialog, [&] {
        // Ok must hold focus as soon as the dialog opens, before anything is typed.
        EXPECT_EQ(QApplication::focusWidget(), Button(dialog, "Ok"));
        Enter(dialog, AccessCode);
        Button(dialog, "Ok")->click();
    });

    EXPECT_EQ(result, QDialog::Accepted);
    // A right entry shows no message box at all.
    EXPECT_TRUE(boxes.Seen().empty());
}

TEST(CDlgPassword, EnterInTheFieldIsOk)
{
    CDlgPassword dialog;

    const int result = ExecDriven(dialog, [&] {
        Enter(dialog, AccessCode);
        // Return pressed inside the field must accept just as clicking Ok does.
        QTest::keyClick(PasswordField(dialog), Qt::Key_Return);
    });

    EXPECT_EQ(result, QDialog::Accepted);
}

TEST(CDlgPassword, EmptyEntryStaysOpenWithoutAMessage)
{
    CDlgPassword dialog;
    MessageBoxWatcher boxes;

    // StillOpen means the click neither closed the dialog nor raised a message.
    EXPECT_EQ(ExecDriven(dialog, [&] { Button(dialog, "Ok")->click(); }), StillOpen);
    EXPECT_TRUE(boxes.Seen().empty());
}

TEST(CDlgPassword, WrongEntriesAreToldAndCleared)
{
    // Each variant differs from the access code only by letter case, a leading or trailing blank,
    // or one extra character, so the comparison must be exact.
    for (const char* wrong : {"qwrt582/4", " QWRT582/4", "QWRT582/4 ", "QWRT582/4X"}) {
        CDlgPassword dialog;
        MessageBoxWatcher boxes;

        const int result = ExecDriven(dialog, [&] {
            Enter(dialog, wrong);
            Button(dialog, "Ok")->click();
            // Checked while the dialog is still open, right after the refused click.
            EXPECT_TRUE(PasswordField(dialog)->text().isEmpty());
        });

        EXPECT_EQ(result, StillOpen) << wrong;
        // ASSERT so that front() below is never read from an empty list.
        ASSERT_EQ(boxes.Seen().size(), 1u) << wrong;
        const SeenMessageBox& box = boxes.Seen().front();
        EXPECT_EQ(box.text, "Password is error!");
        EXPECT_EQ(box.title, "Error");
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
        EXPECT_EQ(box.buttonCount, 1);
    }
}

TEST(CDlgPassword, RightCodeAfterAWrongTryAccepts)
{
    CDlgPassword dialog;
    MessageBoxWatcher boxes;

    const int result = ExecDriven(dialog, [&] {
        // Differs from the access code only in its last character.
        Enter(dialog, "QWRT582/5");
        Button(dialog, "Ok")->click();
        Enter(dialog, AccessCode);
        Button(dialog, "Ok")->click();
    });

    EXPECT_EQ(result, QDialog::Accepted);
    // Only the first, wrong try produced a message.
    EXPECT_EQ(boxes.Seen().size(), 1u);
}

TEST(CDlgPassword, EscapeAndCloseBoxCancelWhateverTheFieldHolds)
{
    // Both ways reject even though the field holds the right code, so the code is never checked on
    // these paths.
    CDlgPassword byEscape;
    EXPECT_EQ(ExecDriven(byEscape,
                         [&] {
                             Enter(byEscape, AccessCode);
                             QTest::keyClick(PasswordField(byEscape), Qt::Key_Escape);
                         }),
              QDialog::Rejected);

    CDlgPassword byCloseBox;
    EXPECT_EQ(ExecDriven(byCloseBox,
                         [&] {
                             Enter(byCloseBox, AccessCode);
                             byCloseBox.close();
                         }),
              QDialog::Rejected);
}

}  // namespace
