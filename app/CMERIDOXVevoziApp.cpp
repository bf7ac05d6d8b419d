#include "app/CMERIDOXVevoziApp.h"

#include "app/CMERIDOXVevoziDlg.h"
#include "dialogs/DialogFonts.h"

#include <QIcon>

CMERIDOXVevoziApp::CMERIDOXVevoziApp(int& argc, char** argv) : QApplication(argc, argv)
{
    InstallFontSubstitutions();
    setWindowIcon(QIcon(QStringLiteral(":/vevozi.png")));
    setDesktopFileName(QStringLiteral("vevozi"));
}

int CMERIDOXVevoziApp::Run()
{
    CMERIDOXVevoziDlg window;
    window.exec();
    return 0;
}
