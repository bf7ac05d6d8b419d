#pragma once
// Builders for the dialogs' controls: each is placed in dialog units, owned by its parent, and
// keeps its caption (for a field, the caption beside it) as its accessible name.
#include <vector>

#include "dialogs/DialogUnits.h"

class QComboBox;
class QDialog;
class QFont;
class QLabel;
class QLineEdit;
class QPushButton;
class QString;
class QWidget;

// Makes `dialog` a fixed-size modal dialog of widthDu × heightDu with a title bar and a close
// box, in `font`; returns the units for placing its controls.
DialogUnits SetUpDialogFrame(QDialog& dialog, const QString& title, const QFont& font, int widthDu,
                             int heightDu);

QPushButton* AddButton(QDialog& dialog, const DialogUnits& units, const QString& caption,
                       const DuRect& place);
QLabel* AddLabel(QWidget& parent, const DialogUnits& units, const QString& caption, const DuRect& place);
QLineEdit* AddField(QWidget& parent, const DialogUnits& units, const QString& caption, const DuRect& place);
// A field with its caption beside it.
QLineEdit* AddCaptionedField(QWidget& parent, const DialogUnits& units, const QString& caption,
                             const DuRect& captionPlace, const DuRect& fieldPlace);
// A drop-down list, selection only until made editable.
QComboBox* AddComboBox(QWidget& parent, const DialogUnits& units, const QString& caption,
                       const DuRect& place);

// Tab order from first to last.
void ChainTabOrder(const std::vector<QWidget*>& widgets);
