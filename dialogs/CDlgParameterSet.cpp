/*
 * Builds the parameters dialog from a table of rows, one per ParameterField. Each row gives a
 * caption, a field and optional unit placement, and whether the field is read-only, editable or
 * hidden. The constructor stores each row's field in fields_ at that field's index, so SetValues
 * and accept can walk the array by index alone. SetValues fills every field, the hidden one
 * included. accept gathers all texts, validates them together, and closes only when the check
 * passes; otherwise it points the user at the failing field.
 */
#include "dialogs/CDlgParameterSet.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/DialogControls.h"
#include "dialogs/DialogFonts.h"
#include "dialogs/FieldWarning.h"

namespace {

// A Hidden field still exists and is filled and validated; only it and its caption are not shown.
enum class Entry { ReadOnly, Editable, Hidden };

// All places are rectangles in dialog units, converted to pixels through the DialogUnits of the
// dialog's font.
struct FieldRow {
    ParameterField field;
    const char* caption;
    DuRect captionPlace;
    DuRect fieldPlace;
    Entry entry;
    const char* unit;  // nullptr: none shown
    DuRect unitPlace;
};

constexpr const char* Watts = "W";

// Each ParameterField must appear in exactly one row. The constructor stores a row's field at its
// field's index, and a field without a row would leave a null pointer that SetValues and accept
// dereference.
constexpr std::array<FieldRow, ParameterFieldCount> Rows = {{
    {ParameterField::StdVoltage, "STD Voltage:", {16, 19, 53, 8}, {70, 15, 34, 14},
     Entry::ReadOnly, "v", {108, 19, 8, 8}},
    {ParameterField::StdCurrent, "STD Current:", {16, 38, 55, 8}, {70, 35, 34, 14},
     Entry::ReadOnly, "mA", {107, 37, 8, 8}},
    {ParameterField::StdPower, "STD Power:", {15, 58, 56, 8}, {70, 55, 34, 14},
     Entry::ReadOnly, Watts, {108, 58, 8, 8}},
    {ParameterField::AlarmPower, "Alarm Power:", {127, 57, 50, 8}, {178, 55, 34, 14},
     Entry::Editable, Watts, {216, 58, 8, 8}},
    // Checked on OK, although the user neither sees nor edits it.
    {ParameterField::CurrentRatio, "Current Ratio:", {15, 78, 55, 8}, {70, 76, 34, 14},
     Entry::Hidden, nullptr, {}},
    {ParameterField::Address, "Address:", {128, 19, 50, 8}, {178, 16, 34, 14},
     Entry::Editable, nullptr, {}},
}};

QLineEdit* AddRow(QDialog& dialog, const DialogUnits& units, const FieldRow& row)
{
    const QString caption = QString::fromLatin1(row.caption);
    QLabel* label = AddLabel(dialog, units, caption, row.captionPlace);
    QLineEdit* field = AddField(dialog, units, caption, row.fieldPlace);
    // Editable and Hidden rows both stay writable; only ReadOnly rows refuse typing.
    field->setReadOnly(row.entry == Entry::ReadOnly);
    label->setHidden(row.entry == Entry::Hidden);
    field->setHidden(row.entry == Entry::Hidden);
    // A row with no unit gets no label, and its unitPlace is not used.
    if (row.unit)
        AddLabel(dialog, units, QString::fromLatin1(row.unit), row.unitPlace);
    return field;
}

// Where the module's baud rate would be offered; it is not, so the box stays empty and disabled.
QComboBox* AddBaudBox(QDialog& dialog, const DialogUnits& units)
{
    const QString caption = QStringLiteral("Baudrate:");
    AddLabel(dialog, units, caption, {128, 38, 49, 8});
    QComboBox* box = AddComboBox(dialog, units, caption, {178, 36, 34, 30});
    // The box is disabled and gets no items.
    box->setEditable(true);
    box->setEnabled(false);
    return box;
}

}  // namespace

CDlgParameterSet::CDlgParameterSet(QWidget* parent) : QDialog(parent)
{
    const DialogUnits units =
        SetUpDialogFrame(*this, QStringLiteral("Parameter settings"), DialogFont("Fixedsys", 12), 233, 140);
    auto* ok = AddButton(*this, units, QStringLiteral("OK"), {46, 107, 50, 14});
    ok->setDefault(true);
    auto* cancel = AddButton(*this, units, QStringLiteral("Cancel"), {134, 107, 50, 14});
    // FieldOf returns a reference into fields_, so this assignment fills the slot for the row's
    // own field, whatever the row order.
    for (const FieldRow& row : Rows)
        FieldOf(row.field) = AddRow(*this, units, row);
    QComboBox* baudBox = AddBaudBox(*this, units);

    // The focus order differs from the table order. It includes the hidden current ratio field and
    // ends with the alarm power field.
    ChainTabOrder({ok, cancel, FieldOf(ParameterField::StdVoltage), FieldOf(ParameterField::StdCurrent),
                   FieldOf(ParameterField::StdPower), FieldOf(ParameterField::CurrentRatio),
                   FieldOf(ParameterField::Address), baudBox, FieldOf(ParameterField::AlarmPower)});
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &CDlgParameterSet::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgParameterSet::reject);
}

QLineEdit*& CDlgParameterSet::FieldOf(ParameterField field)
{
    return fields_[static_cast<std::size_t>(field)];
}

void CDlgParameterSet::SetValues(const ParameterValues& values)
{
    // Kept so that Values() still returns what was handed in when the dialog is cancelled.
    values_ = values;
    for (std::size_t i = 0; i < ParameterFieldCount; ++i)
        fields_[i]->setText(QString::number(ValueOf(values, static_cast<ParameterField>(i))));
}

void CDlgParameterSet::accept()
{
    ParameterTexts texts;
    for (std::size_t i = 0; i < ParameterFieldCount; ++i)
        texts[i] = fields_[i]->text().toStdString();
    const ParameterSetCheck check = ValidateParameterSet(texts);
    if (!check.ok) {
        // The dialog stays open, and values_ keeps its last accepted or handed-in values. The
        // failing field and the check's message go to RefuseField.
        RefuseField(*this, *FieldOf(check.failingField), check.message);
        return;
    }
    // The values come from the check, so they are parsed once and the same way as they were
    // validated.
    values_ = check.values;
    QDialog::accept();
}
