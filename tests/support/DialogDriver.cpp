/*
 * Runs test steps inside a dialog's own exec() loop.
 */
#include "tests/support/DialogDriver.h"

#include <QTest>
#include <QTimer>
#include <QtGlobal>

int ExecDriven(QDialog& dialog, const std::function<void()>& steps)
{
    // The zero timer fires only once exec() runs its loop; tied to `dialog`, it is dropped if the
    // dialog goes first.
    QTimer::singleShot(0, &dialog, [&dialog, &steps] {
        // Focus only settles once the window is active.
        if (!QTest::qWaitForWindowActive(&dialog))
            qWarning("ExecDriven: the dialog never became active; focus checks will fail");
        steps();
        if (dialog.isVisible())
            dialog.done(StillOpen);
    });
    return dialog.exec();
}
