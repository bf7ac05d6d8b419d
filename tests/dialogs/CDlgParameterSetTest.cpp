/*
 * These tests check the parameter dialog, which shows numeric ParameterValues as plain text. The
 * address and alarm power fields can be edited, three standard values are read-only, and a current
 * ratio field is hidden. SetValues loads the values, and Values() reads them back after an
 * accepted run. When OK finds an out-of-range or empty field, the tests expect one warning
 * recorded by MessageBoxWatcher, a StillOpen result, and focus with the field's whole text
 * selected. The hidden current ratio cannot take focus, so one test checks that focus stays where
 * OK came from.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <vector>

#include "dialogs/CDlgParameterSet.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/FindWidget.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/support/QtGtestPrinters.h"

namespace {

// Each value lies inside the range named by the warnings below: address 1 to 247, std current 1000
// to 10000, current ratio 1 to 100.
ParameterValues ValidValues()
{
    ParameterValues values;
    values.stdVoltage = 230;
    values.stdCurrent = 5000;
    values.stdPower = 1000;
    values.alarmPower = 2300;
    values.currentRatio = 1;
    values.address = 1;
    return values;
}

QLineEdit* Field(const CDlgParameterSet& dialog, const char* caption)
{
    return FindWidget<QLineEdit>(dialog, caption);
}

QPushButton* Button(const CDlgParameterSet& dialog, const char* caption)
{
    return FindWidget<QPushButton>(dialog, caption);
}

void Retype(QLineEdit& field, const QString& text)
{
    field.setFocus();
    // Selecting everything first makes the typed text replace the old value instead of adding to
    // it.
    field.selectAll();
    QTest::keyClicks(&field, text);
}

// The field has the focus and its whole text is selected.
void ExpectReadyForRetyping(const CDlgParameterSet& dialog, const QLineEdit& field)
{
    EXPECT_EQ(dialog.focusWidget(), &field);
    EXPECT_EQ(field.selectedText(), field.text());
}

TEST(CDlgParameterSet, ShowsTheValuesAsPlainNumbers)
{
    CDlgParameterSet dialog;
    dialog.SetValues(ValidValues());

    EXPECT_EQ(Field(dialog, "STD Voltage:")->text(), "230");
    EXPECT_EQ(Field(dialog, "STD Current:")->text(), "5000");
    EXPECT_EQ(Field(dialog, "STD Power:")->text(), "1000");
    EXPECT_EQ(Field(dialog, "Alarm Power:")->text(), "2300");
    EXPECT_EQ(Field(dialog, "Address:")->text(), "1");
}

TEST(CDlgParameterSet, EditedAddressAndAlarmPowerComeBackAfterOk)
{
    CDlgParameterSet dialog;
    dialog.SetValues(ValidValues());
    MessageBoxWatcher boxes;

    const int result = ExecDriven(dialog, [&] {
        // 247 is the address's upper bound and is accepted, as is an alarm power of 50000. Return
        // in the alarm power field acts as OK, and stdVoltage comes back unchanged at 230.
        Retype(*Field(dialog, "Address:"), "247");
        Retype(*Field(dialog, "Alarm Power:"), "50000");
        QTest::keyClick(Field(dialog, "Alarm Power:"), Qt::Key_Return);
    });

    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(boxes.Seen().empty());
    EXPECT_EQ(dialog.Values().address, 247u);
    EXPECT_EQ(dialog.Values().alarmPower, 50000u);
    EXPECT_EQ(dialog.Values().stdVoltage, 230u);
}

TEST(CDlgParameterSet, EmptyAddressIsRefusedWithAWarning)
{
    CDlgParameterSet dialog;
    dialog.SetValues(ValidValues());
    MessageBoxWatcher boxes;

    const int result = ExecDriven(dialog, [&] {
        // An empty address gives the positive-integer warning with a single Ok button. Focus and
        // selection return to the address field.
        Field(dialog, "Address:")->clear();
        Button(dialog, "OK")->click();
        ExpectReadyForRetyping(dialog, *Field(dialog, "Address:"));
    });

    EXPECT_EQ(result, StillOpen);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    const SeenMessageBox& box = boxes.Seen().front();
    EXPECT_EQ(box.text, QString::fromUtf8("请输入一个正整数。"));
    EXPECT_EQ(box.title, QCoreApplication::applicationName());
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_EQ(box.buttonCount, 1);
}

TEST(CDlgParameterSet, AddressOutOfRangeNamesItsBounds)
{
    CDlgParameterSet dialog;
    dialog.SetValues(ValidValues());
    MessageBoxWatcher boxes;

    const int result = ExecDriven(dialog, [&] {
        // 248 is one past the address's upper bound, so the warning names the bounds 1 and 247.
        Retype(*Field(dialog, "Address:"), "248");
        Button(dialog, "OK")->click();
        ExpectReadyForRetyping(dialog, *Field(dialog, "Address:"));
    });

    EXPECT_EQ(result, StillOpen);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen().front().text, QString::fromUtf8("请输入一个在 1 和 247 之间的整数。"));
}

TEST(CDlgParameterSet, ReadOnlyStdCurrentOutOfRangeTakesTheFocusFirst)
{
    ParameterValues values = ValidValues();
    // Both std current (500, below 1000) and address (248) are out of range, yet only one warning
    // appears, and it names std current. Checking stops at the first failure, std current comes
    // before address, and even a read-only field takes the focus and selection.
    values.stdCurrent = 500;
    values.address = 248;
    CDlgParameterSet dialog;
    dialog.SetValues(values);
    MessageBoxWatcher boxes;

    const int result = ExecDriven(dialog, [&] {
        Button(dialog, "OK")->click();
        ExpectReadyForRetyping(dialog, *Field(dialog, "STD Current:"));
    });

    EXPECT_EQ(result, StillOpen);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen().front().text, QString::fromUtf8("请输入一个在 1000 和 10000 之间的整数。"));
}

TEST(CDlgParameterSet, HiddenCurrentRatioZeroFailsEveryOkButCancelCloses)
{
    ParameterValues values = ValidValues();
    // A ratio of 0 is below its lower bound of 1. Each OK raises a new warning and keeps the
    // dialog open, so two clicks give two boxes, and Cancel still rejects.
    values.currentRatio = 0;
    CDlgParameterSet dialog;
    dialog.SetValues(values);
    MessageBoxWatcher boxes;

    const int result = ExecDriven(dialog, [&] {
        Button(dialog, "OK")->click();
        Button(dialog, "OK")->click();
        EXPECT_TRUE(dialog.isVisible());
        Button(dialog, "Cancel")->click();
    });

    EXPECT_EQ(result, QDialog::Rejected);
    ASSERT_EQ(boxes.Seen().size(), 2u);
    EXPECT_EQ(boxes.Seen().back().text, QString::fromUtf8("请输入一个在 1 和 100 之间的整数。"));
}

// A hidden field cannot take the focus: after its refusal the focus stays where OK was given,
// on a control the user sees, and keys typed next never reach the hidden field.
TEST(CDlgParameterSet, RefusedHiddenCurrentRatioLeavesTheFocusWhereOkWasGiven)
{
    struct Row {
        const char* name;
        std::function<QWidget*(CDlgParameterSet&)> giveOk;  // returns where the focus should stay
    };
    const std::vector<Row> rows = {
        {"OkClicked",
         [](CDlgParameterSet& d) {
             Button(d, "OK")->click();
             return Button(d, "OK");
         }},
        {"EnterInAlarmPower",
         [](CDlgParameterSet& d) {
             // 2400 is a valid alarm power. Return in that field then triggers OK, which the
             // hidden ratio fails.
             Retype(*Field(d, "Alarm Power:"), "2400");
             QTest::keyClick(Field(d, "Alarm Power:"), Qt::Key_Return);
             return Field(d, "Alarm Power:");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ParameterValues values = ValidValues();
        values.currentRatio = 0;
        CDlgParameterSet dialog;
        dialog.SetValues(values);
        MessageBoxWatcher boxes;
        // As a window manager does: the dialog is active again as soon as the box closes.
        boxes.OnEachBox([&dialog](QMessageBox& box) {
            QObject::connect(&box, &QDialog::finished, &dialog, [&dialog] {
                dialog.activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            });
        });

        const int result = ExecDriven(dialog, [&] {
            QWidget* expected = row.giveOk(dialog);
            ASSERT_EQ(boxes.Seen().size(), 1u);
            EXPECT_EQ(QApplication::focusWidget(), expected);
            // The hidden ratio must not be selected. A "7" sent to the focused widget must leave
            // its text at "0".
            EXPECT_FALSE(Field(dialog, "Current Ratio:")->hasSelectedText());
            QTest::keyClicks(QApplication::focusWidget(), "7");
            EXPECT_EQ(Field(dialog, "Current Ratio:")->text(), "0");
        });

        EXPECT_EQ(result, StillOpen);
        EXPECT_EQ(boxes.Seen().front().text, QString::fromUtf8("请输入一个在 1 和 100 之间的整数。"));
    }
}

TEST(CDlgParameterSet, FocusStartsOnOkAndEnterOnCancelCancels)
{
    CDlgParameterSet dialog;
    dialog.SetValues(ValidValues());

    const int result = ExecDriven(dialog, [&] {
        // Unlike the COM port dialog, this one starts on OK. One Tab moves to Cancel, and Return
        // there rejects.
        ASSERT_EQ(QApplication::focusWidget(), Button(dialog, "OK"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), Button(dialog, "Cancel"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });

    EXPECT_EQ(result, QDialog::Rejected);
}

TEST(CDlgParameterSet, ShowsOnlyWhatTheUserMayEdit)
{
    CDlgParameterSet dialog;
    dialog.SetValues(ValidValues());

    ExecDriven(dialog, [&] {
        EXPECT_TRUE(Field(dialog, "STD Voltage:")->isReadOnly());
        EXPECT_TRUE(Field(dialog, "STD Current:")->isReadOnly());
        EXPECT_TRUE(Field(dialog, "STD Power:")->isReadOnly());
        EXPECT_FALSE(Field(dialog, "Address:")->isReadOnly());
        EXPECT_FALSE(Field(dialog, "Alarm Power:")->isReadOnly());
        EXPECT_FALSE(Field(dialog, "Current Ratio:")->isVisible());
        // Every label is visible except "Current Ratio:".
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            EXPECT_EQ(label->isVisible(), label->text() != "Current Ratio:") << label->text().toStdString();
        const QComboBox* baud = FindWidget<QComboBox>(dialog, "Baudrate:");
        EXPECT_TRUE(baud->isVisible());
        EXPECT_FALSE(baud->isEnabled());
        // The baud list is shown but disabled and holds no items.
        EXPECT_EQ(baud->count(), 0);
    });
}

}  // namespace
