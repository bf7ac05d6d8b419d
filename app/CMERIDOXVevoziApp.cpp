#include "app/CMERIDOXVevoziApp.h"

#include "app/CMERIDOXVevoziDlg.h"
#include "app/DisplayCheck.h"
#include "app/FocusFrameStyle.h"
#include "app/ProgramEnding.h"
#include "app/QuitSignals.h"
#include "app/StartOptions.h"
#include "dialogs/DialogFonts.h"
#include "platform/WriteSignals.h"

#include <QIcon>

#include <cstdio>
#include <cstdlib>

namespace {
constexpr int ExitNoDisplay = 1;
constexpr int ExitUsage = 2;

QStringList Arguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}
} // namespace

int CMERIDOXVevoziApp::Start(int& argc, char** argv)
{
    const StartOptions options = ParseStartOptions(Arguments(argc, argv));
    switch (options.action) {
    case StartOptions::Action::ShowHelp:
    case StartOptions::Action::ShowVersion:
        std::fputs(options.text.toLocal8Bit().constData(), stdout);
        return EXIT_SUCCESS;
    case StartOptions::Action::Refuse:
        std::fprintf(stderr, "vevozi: %s\n(try --help)\n", options.text.toLocal8Bit().constData());
        return ExitUsage;
    case StartOptions::Action::RunWindow:
        break;
    }
    if (!CanShowWindow(ProcessDisplayEnvironment(), options.platform.toStdString())) {
        std::fprintf(stderr, "%s\n", NoDisplayMessage);
        return ExitNoDisplay;
    }
    CMERIDOXVevoziApp app(argc, argv);
    return app.Run(options.preselectedPort, options.address);
}

CMERIDOXVevoziApp::CMERIDOXVevoziApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // A reader that went away (a trace FIFO's, a piped stderr's) or a file-size limit shows as
    // a failed write, which the writer reports, instead of killing the program.
    LetWritesFailInstead();
    SendQtMessagesToStderr();
    InstallFontSubstitutions();
    // After QApplication took -style from the command line: the style chosen, with a focus frame.
    setStyle(new FocusFrameStyle(style()->name()));
    setWindowIcon(QIcon(QStringLiteral(":/vevozi.png")));
    setDesktopFileName(QStringLiteral("vevozi"));
}

int CMERIDOXVevoziApp::Run(std::optional<uint8_t> preselectedPort, std::optional<uint8_t> address)
{
    CMERIDOXVevoziDlg window;
    if (preselectedPort)
        window.PreselectPort(*preselectedPort);
    if (address)
        window.TalkToAddress(*address);
    // A quit request from outside ends the window once its worker has stopped and ended.
    QuitSignals quitSignals;
    connect(&quitSignals, &QuitSignals::requested, &window, &CMERIDOXVevoziDlg::EndOnRequest);
    connect(this, &QGuiApplication::commitDataRequest, &window, &CMERIDOXVevoziDlg::EndOnRequest);
    window.exec();
    return 0;
}
