// The program as the desktop starts it, driven to measuring COM1 as a user would ("Set COM
// Port", OK, "Start Measure"), for tests that end it from outside. Prints "measuring" once
// measuring has started and "ended" once the program's run is over (the window and its worker
// gone), then returns the run's exit code. With VEVOZI_TEST_WARN_ON_GUI_THREAD set it then
// prints "warning" and has Qt warn on the GUI thread, which goes to stderr like any of Qt's
// messages.
#include "app/CMERIDOXVevoziApp.h"
#include "app/CMERIDOXVevoziDlg.h"
#include "tests/app/WindowDriver.h"

#include <QTimer>

#include <cstdlib>
#include <iostream>

namespace {
CMERIDOXVevoziDlg* MainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<CMERIDOXVevoziDlg*>(widget))
            return window;
    }
    return nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    CMERIDOXVevoziApp app(argc, argv);
    // Runs once the program's window is up and its event loop turns.
    QTimer::singleShot(0, [] {
        CMERIDOXVevoziDlg* window = MainWindow();
        ChoosePort(*window, 1);
        ButtonOf(*window, "Start Measure")->click();
        std::cout << "measuring" << std::endl;
        if (std::getenv("VEVOZI_TEST_WARN_ON_GUI_THREAD") != nullptr) {
            std::cout << "warning" << std::endl;
            qWarning("a warning on the GUI thread");
        }
    });
    const int result = app.Run();
    std::cout << "ended" << std::endl;
    return result;
}
