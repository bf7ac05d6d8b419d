#pragma once
// The calibration password dialog: exec() returns Accepted only after the access code was
// entered. A wrong code is told and cleared, and the user may try again as often as wanted.
#include <QDialog>

class QLineEdit;

// The name the program has always given its calibration password dialog.
class CDlgPassword : public QDialog {
    Q_OBJECT
public:
    explicit CDlgPassword(QWidget* parent = nullptr);

    void accept() override;

private:
    QLineEdit* password_ = nullptr;
};
