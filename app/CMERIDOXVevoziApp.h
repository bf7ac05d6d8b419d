#pragma once
// The application: sets up fonts and the icon, runs the main window modally, and ends the
// program when the window ends.
#include <QApplication>

class CMERIDOXVevoziApp : public QApplication {
    Q_OBJECT
public:
    CMERIDOXVevoziApp(int& argc, char** argv);
    // Runs the main window; returns the program's exit code.
    int Run();
};
