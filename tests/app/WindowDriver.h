#pragma once
// Driving the main window in a widget test as a user does: dialogs answered once they are
// up, buttons found and pressed by their captions, the COM port chosen through its dialog.
#include "app/CMERIDOXVevoziDlg.h"
#include "dialogs/CComSetDlg.h"
#include "tests/support/FindWidget.h"
#include "tools/common/WhenModal.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

// Far beyond what anything a widget test waits for takes on a loaded machine; it only ends a
// test that fails.
constexpr int EventLimitMs = 15000;

inline QPushButton* ButtonOf(const QWidget& parent, const char* caption)
{
    return FindWidget<QPushButton>(parent, QString::fromUtf8(caption));
}

// "Set COM Port", COM<port> in the list, OK.
inline void ChoosePort(CMERIDOXVevoziDlg& window, int port)
{
    WhenModal<CComSetDlg>([port](CComSetDlg& dialog) {
        dialog.findChild<QComboBox*>()->setCurrentIndex(port - 1);
        ButtonOf(dialog, "OK")->click();
    });
    ButtonOf(window, "Set COM Port")->click();
}

inline bool WaitIdle(const CMERIDOXVevoziDlg& window)
{
    return QTest::qWaitFor([&] { return !window.WorkerRunning(); }, EventLimitMs);
}
