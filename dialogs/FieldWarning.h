#pragma once
// How a dialog refuses a field on OK.
#include <string>

class QDialog;
class QLineEdit;

// Shows `messageUtf8` in a warning box owned by `dialog` and titled with the application's name;
// once it is dismissed, puts the focus into `field` with its whole text selected, so that the
// user can retype it. A hidden field cannot be retyped: the focus then stays where it was when
// OK was given. The dialog stays open.
void RefuseField(QDialog& dialog, QLineEdit& field, const std::string& messageUtf8);
