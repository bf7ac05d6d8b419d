#pragma once
// The program's command line, read before any window toolkit is set up, so that --help,
// --version and a bad argument are answered on a machine without a display too.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct StartOptions {
    enum class Action { RunWindow, ShowHelp, ShowVersion, Refuse };
    Action action = Action::RunWindow;
    // RunWindow: the COM dialog opens on this port until the user chooses one.
    std::optional<uint8_t> preselectedPort;
    // RunWindow: Qt's own -platform choice, which decides whether a display is needed.
    QString platform;
    // ShowHelp, ShowVersion: the text for stdout. Refuse: what is wrong, one line, for stderr.
    QString text;
    // RunWindow: every request goes to the module at this address (1..247) on a bus of several,
    // instead of 0xF8.
    std::optional<uint8_t> address = std::nullopt;
};

// `arguments` as the program got them, the program's name first.
StartOptions ParseStartOptions(const QStringList& arguments);
