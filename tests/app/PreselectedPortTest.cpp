// The main window started with a preselected port: the COM dialog opens on it, and nothing
// else about the window changes until the user presses OK there.
#include "app/CMERIDOXVevoziDlg.h"
#include "dialogs/CComSetDlg.h"
#include "tests/support/FindWidget.h"
#include "tests/support/QtGtestPrinters.h"
#include "tools/common/WhenModal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {
constexpr int DialogWaitMs = 5000;

QPushButton* Button(const QWidget& parent, const char* caption)
{
    return FindWidget<QPushButton>(parent, QString::fromUtf8(caption));
}

class PreselectedPort : public testing::Test {
protected:
    void SetUp() override
    {
        window.PreselectPort(5);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Opens the COM dialog from its button; `steps` see the dialog once it is up and close it.
    void InComDialog(const std::function<void(CComSetDlg&)>& steps)
    {
        bool ran = false;
        WhenModal<CComSetDlg>([&](CComSetDlg& dialog) {
            ran = true;
            steps(dialog);
        });
        QTimer::singleShot(DialogWaitMs, [&] {
            if (auto* dialog = qobject_cast<CComSetDlg*>(QApplication::activeModalWidget()))
                dialog->reject();   // never hang on a dialog the steps left open
        });
        Button(window, "Set COM Port")->click();
        EXPECT_TRUE(ran);
    }

    // The enabled state of Set COM Port, Start Measure, Clear Energy, Set Parameters, Calibrate
    // and Cancel.
    std::vector<bool> ButtonStates()
    {
        std::vector<bool> states;
        for (const char* c : {"Set COM Port", "Start Measure", "Clear Energy", "Set Parameters", "Calibrate", "Cancel"})
            states.push_back(Button(window, c)->isEnabled());
        return states;
    }

    CMERIDOXVevoziDlg window;
};

const std::vector<bool> JustOpened{true, false, false, false, false, true};
} // namespace

TEST_F(PreselectedPort, WindowOpensAsWithoutIt)
{
    EXPECT_EQ(window.windowTitle(), CMERIDOXVevoziDlg::BaseTitle());
    EXPECT_EQ(ButtonStates(), JustOpened);
}

TEST_F(PreselectedPort, ComDialogOpensOnItAndOkChoosesIt)
{
    InComDialog([](CComSetDlg& dialog) {
        EXPECT_EQ(dialog.findChild<QComboBox*>()->currentText(), "COM5");
        Button(dialog, "OK")->click();
    });
    EXPECT_EQ(window.windowTitle(), CMERIDOXVevoziDlg::BaseTitle() + "  COM5, 9600");
    EXPECT_TRUE(Button(window, "Start Measure")->isEnabled());
}

TEST_F(PreselectedPort, CancelInTheComDialogLeavesTheWindowAsItOpened)
{
    InComDialog([](CComSetDlg& dialog) { Button(dialog, "Cancel")->click(); });
    EXPECT_EQ(window.windowTitle(), CMERIDOXVevoziDlg::BaseTitle());
    EXPECT_EQ(ButtonStates(), JustOpened);
    // Still preselected the next time.
    InComDialog([](CComSetDlg& dialog) {
        EXPECT_EQ(dialog.findChild<QComboBox*>()->currentText(), "COM5");
        Button(dialog, "Cancel")->click();
    });
}
