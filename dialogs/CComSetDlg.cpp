#include "dialogs/CComSetDlg.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>

#include "dialogs/ComPortRange.h"
#include "dialogs/DialogControls.h"
#include "dialogs/DialogFonts.h"
#include "transport/ComPortName.h"

namespace {

// Entry n of the list stands for COM(FirstComPort + n).
int EntryOf(int port)
{
    return port - FirstComPort;
}

// "/dev/ttyUSB0 (not present)": the device COM<port> reaches, and whether it is there now.
QString DeviceToolTip(int port)
{
    const QString path = QString::fromStdString(ComPortDevicePath(port));
    return QStringLiteral("%1 (%2)").arg(path, QFileInfo::exists(path) ? QStringLiteral("present")
                                                                        : QStringLiteral("not present"));
}

QStringList PortNames()
{
    QStringList names;
    for (int port = FirstComPort; port <= LastComPort; ++port)
        names << QStringLiteral("COM%1").arg(port);
    return names;
}

}  // namespace

CComSetDlg::CComSetDlg(QWidget* parent) : QDialog(parent)
{
    const DialogUnits units =
        SetUpDialogFrame(*this, QStringLiteral("COM Port setting"), DialogFont("Fixedsys", 12), 127, 124);
    auto* cancel = AddButton(*this, units, QStringLiteral("Cancel"), {74, 87, 37, 14});
    auto* ok = AddButton(*this, units, QStringLiteral("OK"), {16, 87, 36, 14});
    ok->setDefault(true);
    const QString portCaption = QStringLiteral("COM Port:");
    const QString baudCaption = QStringLiteral("Baudrate:");
    portList_ = AddComboBox(*this, units, portCaption, {69, 17, 35, 30});
    portList_->addItems(PortNames());
    // On Linux a COM number says little: show the device each entry reaches.
    for (int port = FirstComPort; port <= LastComPort; ++port)
        portList_->setItemData(EntryOf(port), DeviceToolTip(port), Qt::ToolTipRole);
    AddLabel(*this, units, portCaption, {23, 20, 43, 8});
    AddLabel(*this, units, baudCaption, {23, 47, 43, 8});
    auto* baudList = AddComboBox(*this, units, baudCaption, {69, 46, 35, 30});
    // Shown for information only: the module's line stays at the baud rate handed in.
    baudList->addItems({QStringLiteral("9600"), QStringLiteral("4800"), QStringLiteral("2400"),
                        QStringLiteral("1200")});
    baudList->setEnabled(false);

    ChainTabOrder({cancel, ok, portList_, baudList});
    cancel->setFocus();
    connect(ok, &QPushButton::clicked, this, &CComSetDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CComSetDlg::reject);
}

void CComSetDlg::SetPortSettings(uint8_t port, uint32_t baud)
{
    port_ = port;
    baud_ = baud;
    portList_->setCurrentIndex(EntryOf(port));
}

void CComSetDlg::accept()
{
    // A port handed in outside the list leaves nothing selected; it is then handed back as it came.
    if (portList_->currentIndex() >= 0)
        port_ = static_cast<uint8_t>(FirstComPort + portList_->currentIndex());
    QDialog::accept();
}
