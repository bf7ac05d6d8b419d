#pragma once
// A read-only line that looks like a label, for text that changes with every reading or frame:
// a label would lay the whole window out again at each change. It keeps the window's
// background as the palette changes.
class QLineEdit;
class QString;
class QWidget;

QLineEdit* MakeStatusLine(QWidget& parent, const QString& accessibleName);
// Shows `text` from its start (a line edit keeps its end in sight after setText).
void ShowStatus(QLineEdit& line, const QString& text);
