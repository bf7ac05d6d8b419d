#include "dialogs/CDlgParameterSetIn.h"

#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "dialogs/DialogControls.h"
#include "dialogs/DialogFonts.h"
#include "dialogs/DigitKeyFilter.h"
#include "dialogs/FieldWarning.h"
#include "dialogs/LengthLimitValidator.h"
#include "dialogs/ParameterSetInValidation.h"

namespace {

// What the user may do in a field.
enum class Entry { ReadOnly, DigitsOnly, AnyText };

struct FieldRow {
    InternalField field;
    const char* caption;  // UTF-8
    DuRect captionPlace;
    DuRect fieldPlace;
    Entry entry;
};

// In tab order.
constexpr std::array<FieldRow, InternalFieldCount> Rows = {{
    {InternalField::VoltageCalibration, "电压校准结果:", {13, 14, 54, 8}, {71, 11, 57, 14}, Entry::ReadOnly},
    {InternalField::CurrentCalibration, "电流校准结果:", {13, 36, 56, 8}, {71, 33, 57, 14}, Entry::ReadOnly},
    {InternalField::PowerCalibration, "功率校准结果:", {13, 58, 56, 8}, {71, 55, 57, 14}, Entry::ReadOnly},
    {InternalField::EnergyCalibration, "电能校准结果:", {13, 79, 56, 8}, {71, 76, 57, 14}, Entry::ReadOnly},
    {InternalField::EnergyConstant, "电能计算常数:", {13, 100, 56, 8}, {71, 97, 57, 14}, Entry::ReadOnly},
    {InternalField::PulseThreshold, "电能脉冲门限:", {13, 121, 56, 8}, {71, 118, 57, 14}, Entry::ReadOnly},
    {InternalField::StartThreshold, "电能起动门限:", {13, 142, 56, 8}, {71, 139, 57, 14}, Entry::ReadOnly},
    {InternalField::ModuleNumber, "模块编号:", {145, 13, 38, 8}, {185, 10, 57, 14}, Entry::DigitsOnly},
    {InternalField::PulseRate, "脉冲速率:", {145, 36, 38, 8}, {185, 33, 57, 14}, Entry::DigitsOnly},
    {InternalField::AngleCorrection, "角差校正:", {145, 58, 38, 8}, {185, 55, 57, 14}, Entry::DigitsOnly},
    {InternalField::PowerCompensation, "功率补偿:", {145, 79, 38, 8}, {185, 76, 57, 14}, Entry::AnyText},
    {InternalField::CurrentCompensation, "电流补偿:", {145, 100, 38, 8}, {185, 97, 57, 14}, Entry::AnyText},
}};

}  // namespace

CDlgParameterSetIn::CDlgParameterSetIn(QWidget* parent) : QDialog(parent)
{
    const DialogUnits units = SetUpDialogFrame(*this, QString::fromUtf8("内部参数设置"),
                                               DialogFont("Fixedsys", 12), 255, 207);
    auto* ok = AddButton(*this, units, QString::fromUtf8("确定"), {57, 173, 50, 14});
    ok->setDefault(true);
    auto* cancel = AddButton(*this, units, QString::fromUtf8("取消"), {169, 173, 50, 14});

    std::vector<QWidget*> tabOrder{ok, cancel};
    for (const FieldRow& row : Rows) {
        QLineEdit* field =
            AddCaptionedField(*this, units, QString::fromUtf8(row.caption), row.captionPlace, row.fieldPlace);
        field->setReadOnly(row.entry == Entry::ReadOnly);
        field->setValidator(new LengthLimitValidator(LengthLimitOf(row.field), field));
        if (row.entry == Entry::DigitsOnly)
            new DigitKeyFilter(*field);
        FieldOf(row.field) = field;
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
        fields_[i]->setText(QString::fromStdString(texts[i]));
}

void CDlgParameterSetIn::accept()
{
    InternalTexts texts;
    for (std::size_t i = 0; i < InternalFieldCount; ++i)
        texts[i] = fields_[i]->text().toStdString();
    const ParameterSetInCheck check = ValidateParameterSetIn(texts);
    if (!check.ok) {
        RefuseField(*this, *FieldOf(check.failingField), check.message);
        return;
    }
    texts_ = texts;
    QDialog::accept();
}
