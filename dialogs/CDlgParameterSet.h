#pragma once
// The parameter settings dialog: shows the module's six parameters, lets the user edit the alarm
// power and the address, and on OK accepts only when every value lies within its range.
#include <QDialog>
#include <array>

#include "dialogs/ParameterSetValidation.h"
#include "core/ParameterValues.h"

class QLineEdit;

// The name the program has always given its parameters dialog.
class CDlgParameterSet : public QDialog {
    Q_OBJECT
public:
    explicit CDlgParameterSet(QWidget* parent = nullptr);

    // Before exec(): values outside their ranges are shown as they are.
    void SetValues(const ParameterValues& values);
    // After exec() returned Accepted: all six values within their ranges.
    const ParameterValues& Values() const { return values_; }

    void accept() override;

private:
    QLineEdit*& FieldOf(ParameterField field);

    std::array<QLineEdit*, ParameterFieldCount> fields_{};  // indexed by ParameterField
    ParameterValues values_;
};
