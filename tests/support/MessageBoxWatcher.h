#pragma once
// For widget tests: finds each message box that the code under test opens, notes what it showed
// and presses its OK button, so that code waiting on the box runs on. It polls from a timer for
// as long as it lives, which reaches boxes opened inside nested event loops (a dialog's exec(),
// the box's own exec()). Lives on the GUI thread.
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

struct SeenMessageBox {
    QString title;
    QString text;
    QString detailedText;   // what "Show Details..." shows; empty when the box has none
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    int buttonCount = 0;  // every button, standard or not
};

class MessageBoxWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultPollMs = 10;

    explicit MessageBoxWatcher(int pollMs = DefaultPollMs);

    const std::vector<SeenMessageBox>& Seen() const { return seen_; }
    // Called with each box once it has been noted and before it is answered, e.g. to look at the
    // window behind it.
    void OnEachBox(std::function<void(QMessageBox&)> look) { look_ = std::move(look); }

private:
    void Poll();

    QTimer timer_;
    std::vector<SeenMessageBox> seen_;
    std::function<void(QMessageBox&)> look_;
};
