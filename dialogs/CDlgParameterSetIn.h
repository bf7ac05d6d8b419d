#pragma once
// The internal parameters dialog: shows the module's twelve calibration coefficients as
// hexadecimal text and lets the technician edit five of them. It limits what can be typed and
// checks only the lengths on OK; converting the texts is the caller's matter.
#include <QDialog>
#include <array>

#include "core/InternalTexts.h"

class FieldLengthLimit;
class QLineEdit;

// The name the program has always given its internal parameters dialog.
class CDlgParameterSetIn : public QDialog {
    Q_OBJECT
public:
    explicit CDlgParameterSetIn(QWidget* parent = nullptr);

    // Before exec(): a text longer than its field's limit is shown whole and refused on OK.
    void SetTexts(const InternalTexts& texts);
    // After exec() returned Accepted: the texts as the user left them, each within its limit.
    const InternalTexts& Texts() const { return texts_; }

    void accept() override;

private:
    QLineEdit*& FieldOf(InternalField field);

    std::array<QLineEdit*, InternalFieldCount> fields_{};  // indexed by InternalField
    std::array<FieldLengthLimit*, InternalFieldCount> limits_{};  // each owned by its field
    InternalTexts texts_;
};
