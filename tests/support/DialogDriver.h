#pragma once
// For widget tests: runs a modal dialog the way its callers do, with exec(), and plays test steps
// against it once its event loop runs.
#include <QDialog>
#include <functional>

// What ExecDriven returns when the steps left the dialog open.
constexpr int StillOpen = -1;

// Shows `dialog` with exec(), waits until its window is active, then runs `steps`. A dialog the
// steps leave open is closed with StillOpen, so a test can tell "stayed open" from a result and
// never hangs on it.
int ExecDriven(QDialog& dialog, const std::function<void()>& steps);
