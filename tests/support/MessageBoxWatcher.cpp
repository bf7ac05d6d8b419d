/*
 * On each timer tick, Poll looks for one open message box, notes it in seen_, lets the OnEachBox
 * callback see it, then clicks its answer button.
 */
#include "tests/support/MessageBoxWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QWidget>

namespace {

QMessageBox* FindOpenBox()
{
    // The active modal widget comes first; a visible top-level box is the fallback for one that is
    // not modal or not active.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        return box;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible())
            return box;
    }
    return nullptr;
}

// OK where there is one; otherwise whatever the box takes as its answer to Enter or Escape.
QAbstractButton* AnswerOf(QMessageBox& box)
{
    if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        return ok;
    if (QAbstractButton* byDefault = box.defaultButton())
        return byDefault;
    return box.escapeButton();
}

}  // namespace

MessageBoxWatcher::MessageBoxWatcher(int pollMs)
{
    connect(&timer_, &QTimer::timeout, this, &MessageBoxWatcher::Poll);
    timer_.start(pollMs);
}

void MessageBoxWatcher::Poll()
{
    QMessageBox* box = FindOpenBox();
    if (!box)
        return;
    // A box that stays open after the click is found and noted again on the next tick.
    seen_.push_back({box->windowTitle(), box->text(), box->detailedText(), box->icon(), box->standardButtons(),
                     static_cast<int>(box->buttons().size())});
    if (look_)
        look_(*box);
    if (QAbstractButton* answer = AnswerOf(*box))
        answer->click();
}
