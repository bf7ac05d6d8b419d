/*
 * Builds the About text and shows it in a modal information box over the given widget.
 * ShowAboutBox gets its words from AboutText, so the two always agree.
 */
#include "app/AboutBox.h"

#include "Version.h"

#include <QMessageBox>

namespace {
constexpr const char* Licence = "MIT";
} // namespace

QString AboutText(std::optional<uint8_t> moduleAddress)
{
    // With no address, the bus sentence is empty and the %2 slot adds nothing but its line break.
    const QString bus = moduleAddress
        ? QStringLiteral("Talks to the module at address %1 on an RS-485 bus.\n").arg(*moduleAddress)
        : QString();
    return QStringLiteral("vevozi %1\n"
                          "The bench-side host program for the MERIDOX AC energy-meter module.\n%2\n"
                          "Libraries: Qt %3 (Core, GUI, Widgets)\n"
                          "Licence: %4")
        .arg(QString::fromLatin1(VevoziVersion), bus, QString::fromLatin1(qVersion()), QString::fromLatin1(Licence));
}

void ShowAboutBox(QWidget& owner, std::optional<uint8_t> moduleAddress)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("About vevozi"), AboutText(moduleAddress),
                    QMessageBox::Ok, &owner);
    // Blocks until the user presses OK.
    box.exec();
}
