#pragma once
// The communication settings dialog: the user picks COM1 to COM12. The baud-rate list is shown
// disabled, so the baud rate handed in is handed back unchanged.
#include <QDialog>
#include <cstdint>

class QComboBox;

// The name the program has always given its COM port dialog.
class CComSetDlg : public QDialog {
    Q_OBJECT
public:
    explicit CComSetDlg(QWidget* parent = nullptr);

    // Before exec(): selects COM<port> (1 to 12) in the list.
    void SetPortSettings(uint8_t port, uint32_t baud);
    // After exec() returned Accepted: the chosen port and the baud rate handed in.
    uint8_t PortNumber() const { return port_; }
    uint32_t BaudRate() const { return baud_; }

    void accept() override;

private:
    QComboBox* portList_ = nullptr;
    uint8_t port_ = 0;
    uint32_t baud_ = 0;
};
