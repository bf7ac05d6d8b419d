// vevozi-screenshot: shows the main window measuring COM1, as a user would get there ("Set COM
// Port", "OK", "Start Measure"), and saves a picture of it for the documentation.
// Usage: vevozi-screenshot OUTPUT.png [SECONDS]   (COM1 must reach a module or the simulator)
#include "app/CMERIDOXVevoziApp.h"
#include "app/CMERIDOXVevoziDlg.h"
#include "dialogs/CComSetDlg.h"

#include <QPixmap>
#include <QTimer>

#include <cstdlib>
#include <iostream>

namespace {
constexpr int DefaultSeconds = 3;
constexpr int PollMs = 20;

// Presses OK in the COM dialog once it is up; COM1 is what it opens on.
void AcceptComDialogWhenShown(QObject& owner)
{
    auto* poll = new QTimer(&owner);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        if (auto* dialog = qobject_cast<CComSetDlg*>(QApplication::activeModalWidget())) {
            poll->stop();
            dialog->accept();
        }
    });
    poll->start(PollMs);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: vevozi-screenshot OUTPUT.png [SECONDS]\n";
        return 2;
    }
    CMERIDOXVevoziApp app(argc, argv);
    const QString output = QString::fromLocal8Bit(argv[1]);
    const int seconds = argc > 2 ? std::atoi(argv[2]) : DefaultSeconds;

    CMERIDOXVevoziDlg window;
    window.show();
    int status = EXIT_FAILURE;
    QTimer::singleShot(0, &window, [&] {
        AcceptComDialogWhenShown(window);
        window.OnSetComPort();
        window.OnStartMeasure();
        QTimer::singleShot(seconds * 1000, &window, [&] {
            if (window.grab().save(output))
                status = EXIT_SUCCESS;
            else
                std::cerr << "vevozi-screenshot: cannot write " << argv[1] << '\n';
            window.OnStartMeasure();   // Exit Measure
            QTimer::singleShot(1500, &app, &QApplication::quit);
        });
    });
    app.exec();
    return status;
}
