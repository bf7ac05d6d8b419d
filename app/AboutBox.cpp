#include "app/AboutBox.h"

#include "Version.h"

#include <QMessageBox>

namespace {
constexpr const char* Licence = "MIT";
} // namespace

QString AboutText()
{
    return QStringLiteral("vevozi %1\n"
                          "The bench-side host program for the MERIDOX AC energy-meter module.\n\n"
                          "Libraries: Qt %2 (Core, GUI, Widgets)\n"
                          "Licence: %3")
        .arg(QString::fromLatin1(VevoziVersion), QString::fromLatin1(qVersion()), QString::fromLatin1(Licence));
}

void ShowAboutBox(QWidget& owner)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("About vevozi"), AboutText(),
                    QMessageBox::Ok, &owner);
    box.exec();
}
