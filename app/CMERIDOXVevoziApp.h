#pragma once
// The application: sets up fonts and the icon, runs the main window modally, and ends the
// program when the window ends.
#include <QApplication>

#include <cstdint>
#include <optional>

// The name the program has always given its application object.
class CMERIDOXVevoziApp : public QApplication {
    Q_OBJECT
public:
    // The program's start: reads the command line, answers --help and --version, and refuses
    // to start without a display, all before the application object exists (Qt would abort);
    // then runs the window. Returns the exit code: 0, 1 without a display, 2 for a bad
    // command line.
    static int Start(int& argc, char** argv);

    CMERIDOXVevoziApp(int& argc, char** argv);
    // Runs the main window, its COM dialog opening on `preselectedPort` when one is given, its
    // requests going to the module at `address` on a bus when one is given; returns the
    // program's exit code.
    int Run(std::optional<uint8_t> preselectedPort = std::nullopt, std::optional<uint8_t> address = std::nullopt);
};
