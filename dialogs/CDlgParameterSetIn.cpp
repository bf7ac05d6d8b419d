/*
 * Builds the internal parameters dialog from the InternalFieldRows table. Each row gets a
 * captioned field, read-only unless IsEditable says otherwise, and a digit key filter when it is
 * DigitsOnly. Every field also gets a length limit of the row's digit count. Fields and limits are
 * stored at the row's InternalField index, so SetTexts and accept walk them by index. accept keeps
 * the texts only when ValidateParameterSetIn passes.
 */
#include "dialogs/CDlgParameterSetIn.h"

#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "dialogs/DialogControls.h"
#include "dialogs/DialogFonts.h"
#include "dialogs/DigitKeyFilter.h"
#include "dialogs/FieldLengthLimit.h"
#include "dialogs/FieldWarning.h"
#include "dialogs/ParameterSetInValidation.h"

CDlgParameterSetIn::CDlgParameterSetIn(QWidget* parent) : QDialog(parent)
{
    const DialogUnits units = SetUpDialogFrame(*this, QString::fromUtf8("内部参数设置"),
                                               DialogFont("Fixedsys", 12), 255, 207);
    auto* ok = AddButton(*this, units, QString::fromUtf8("确定"), {57, 173, 50, 14});
    ok->setDefault(true);
    auto* cancel = AddButton(*this, units, QString::fromUtf8("取消"), {169, 173, 50, 14});

    std::vector<QWidget*> tabOrder{ok, cancel};
    for (const InternalFieldRow& row : InternalFieldRows) {
        QLineEdit* field =
            AddCaptionedField(*this, units, QString::fromUtf8(row.caption), row.captionPlace, row.fieldPlace);
        // Read-only fields still get a length limit below, so SetTexts can fill every index
        // through limits_.
        field->setReadOnly(!IsEditable(row));
        // The filter is created with the field and is not kept here.
        if (row.entry == InternalEntry::DigitsOnly)
            new DigitKeyFilter(*field);
        // The row's field, not its place in the table, decides the slot, so each InternalField
        // needs exactly one row.
        const auto index = static_cast<std::size_t>(row.field);
        fields_[index] = field;
        limits_[index] = new FieldLengthLimit(*field, static_cast<int>(DigitsOf(row)));
        tabOrder.push_back(field);
    }
    ChainTabOrder(tabOrder);
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &CDlgParameterSetIn::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgParameterSetIn::reject);
}

QLineEdit*& CDlgParameterSetIn::FieldOf(InternalField field)
{
    return fields_[static_cast<std::size_t>(field)];
}

void CDlgParameterSetIn::SetTexts(const InternalTexts& texts)
{
    texts_ = texts;
    for (std::size_t i = 0; i < InternalFieldCount; ++i)
        limits_[i]->SetText(QString::fromStdString(texts[i]));
}

void CDlgParameterSetIn::accept()
{
    InternalTexts texts;
    for (std::size_t i = 0; i < InternalFieldCount; ++i)
        texts[i] = fields_[i]->text().toStdString();
    const ParameterSetInCheck check = ValidateParameterSetIn(texts);
    if (!check.ok) {
        // On refusal the dialog stays open and texts_ keeps the texts last set or accepted.
        RefuseField(*this, *FieldOf(check.failingField), check.message);
        return;
    }
    // These are the raw texts exactly as typed, unconverted.
    texts_ = texts;
    QDialog::accept();
}
