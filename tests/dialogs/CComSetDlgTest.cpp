/*
 * These tests check the COM port dialog through its widgets, which are found by their captions:
 * the twelve port entries, the device tooltips built from VEVOZI_COMn environment variables, the
 * port and baud rate handed back, and how focus and keys decide the result. Each interactive test
 * loads a port and a baud rate with SetPortSettings. It then uses ExecDriven, whose lambda clicks
 * or types while the dialog is open, and compares the returned code with QDialog::Accepted or
 * Rejected. The tooltip test sets its environment variables before it constructs the dialog, so
 * the dialog's entries are built with those overrides in place.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "dialogs/CComSetDlg.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/FindWidget.h"
#include "tests/support/QtGtestPrinters.h"

namespace {

QComboBox* PortList(const CComSetDlg& dialog)
{
    return FindWidget<QComboBox>(dialog, "COM Port:");
}

QPushButton* Button(const CComSetDlg& dialog, const char* caption)
{
    return FindWidget<QPushButton>(dialog, caption);
}

TEST(CComSetDlg, ListsCom1ToCom12InOrder)
{
    CComSetDlg dialog;
    const QComboBox* list = PortList(dialog);
    ASSERT_EQ(list->count(), 12);
    // Entry index i reads COM(i+1), so index 9 is "COM10" and index 4 is "COM5". Later tests pick
    // ports by this mapping.
    for (int entry = 0; entry < list->count(); ++entry)
        EXPECT_EQ(list->itemText(entry), QString("COM%1").arg(entry + 1));
}

TEST(CComSetDlg, EachEntryShowsTheDeviceItReachesAndWhetherItIsThereAsTooltip)
{
    // The process id goes into the name so that concurrent test runs use different files in the
    // temp directory.
    const std::string present = std::filesystem::temp_directory_path() / ("vevozi-com-" + std::to_string(::getpid()));
    // The temporary stream is destroyed at the end of this statement, so the file exists on disk
    // before the dialog checks it. That makes COM3 "present".
    std::ofstream(present).put('\n');
    ::setenv("VEVOZI_COM3", present.c_str(), 1);
    ::setenv("VEVOZI_COM4", "/tmp/vevozi-sim-gone/COM1", 1);
    ::unsetenv("VEVOZI_COM1");
    CComSetDlg dialog;
    const QComboBox* list = PortList(dialog);
    EXPECT_EQ(list->itemText(2), "COM3") << "the entries' texts stay";
    EXPECT_EQ(list->itemData(2, Qt::ToolTipRole).toString(), QString::fromStdString(present) + " (present)");
    EXPECT_EQ(list->itemData(3, Qt::ToolTipRole).toString(), "/tmp/vevozi-sim-gone/COM1 (not present)");
    // COM12 has no override and expects /dev/ttyUSB11, one below its COM number. The expected
    // suffix is computed from the real filesystem, so the test passes whether or not that device
    // exists.
    EXPECT_EQ(list->itemData(11, Qt::ToolTipRole).toString(),
              QString("/dev/ttyUSB11 (%1)").arg(std::filesystem::exists("/dev/ttyUSB11") ? "present" : "not present"));
    ::unsetenv("VEVOZI_COM3");
    ::unsetenv("VEVOZI_COM4");
    std::filesystem::remove(present);
}

TEST(CComSetDlg, OkWithoutChangeReturnsThePortHandedIn)
{
    CComSetDlg dialog;
    // Port 12 must select index 11, which the lambda checks before it clicks OK.
    dialog.SetPortSettings(12, 9600);

    const int result = ExecDriven(dialog, [&] {
        EXPECT_EQ(PortList(dialog)->currentText(), "COM12");
        Button(dialog, "OK")->click();
    });

    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.PortNumber(), 12);
}

TEST(CComSetDlg, OkReturnsTheChosenPortAndTheBaudRateHandedIn)
{
    CComSetDlg dialog;
    dialog.SetPortSettings(1, 4800);

    const int result = ExecDriven(dialog, [&] {
        QComboBox* list = PortList(dialog);
        EXPECT_EQ(list->currentText(), "COM1");
        // findText("COM10") gives index 9. PortNumber then reports 10, while BaudRate still
        // returns the 4800 that was handed in.
        list->setCurrentIndex(list->findText("COM10"));
        Button(dialog, "OK")->click();
    });

    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.PortNumber(), 10);
    EXPECT_EQ(dialog.BaudRate(), 4800);
}

TEST(CComSetDlg, BaudListShows9600AndIsDisabled)
{
    CComSetDlg dialog;
    // The 4800 handed in does not change the display: the disabled list still shows 9600.
    dialog.SetPortSettings(3, 4800);

    const QComboBox* baudList = FindWidget<QComboBox>(dialog, "Baudrate:");
    EXPECT_EQ(baudList->currentText(), "9600");
    EXPECT_FALSE(baudList->isEnabled());
}

TEST(CComSetDlg, CancelAfterChoosingAnotherPortReturnsCancel)
{
    CComSetDlg dialog;
    dialog.SetPortSettings(2, 9600);

    const int result = ExecDriven(dialog, [&] {
        // Index 4 is COM5. After Cancel, PortNumber still reports the 2 that was handed in, not 5.
        PortList(dialog)->setCurrentIndex(4);
        Button(dialog, "Cancel")->click();
    });

    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(dialog.PortNumber(), 2);
}

TEST(CComSetDlg, FocusStartsOnCancelSoEnterCancels)
{
    CComSetDlg dialog;
    dialog.SetPortSettings(1, 9600);

    const int result = ExecDriven(dialog, [&] {
        // This dialog opens with focus on Cancel, so the Return key below rejects it.
        ASSERT_EQ(QApplication::focusWidget(), Button(dialog, "Cancel"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });

    EXPECT_EQ(result, QDialog::Rejected);
}

TEST(CComSetDlg, EnterInThePortListIsOk)
{
    CComSetDlg dialog;
    dialog.SetPortSettings(1, 9600);

    const int result = ExecDriven(dialog, [&] {
        QComboBox* list = PortList(dialog);
        list->setFocus();
        // Down moves the list from COM1 to COM2. Return inside the list then accepts the dialog,
        // and PortNumber reports 2.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
    });

    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.PortNumber(), 2);
}

TEST(CComSetDlg, EscapeCancels)
{
    CComSetDlg dialog;
    dialog.SetPortSettings(1, 9600);

    // Escape goes to whichever widget has focus at start, and it rejects the dialog.
    EXPECT_EQ(ExecDriven(dialog, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }),
              QDialog::Rejected);
}

}  // namespace
