#pragma once
// Quit requests from outside (platform/QuitRequests: SIGTERM, SIGHUP and SIGINT on Linux, the
// console's control events on Windows) handed to the GUI thread as `requested`. A request also
// marks the program as ending (app/ProgramEnding) at once, so that a stderr line that waits
// for a blocked stderr, on the GUI thread too, is given up.
// One instance at a time, made and destroyed on the GUI thread.
#include "platform/QuitRequests.h"

#include <QObject>

#include <memory>

class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

signals:
    void requested();

private:
    void Drain();

    QuitRequests requests_;
    std::unique_ptr<QObject> notifier_;   // gone before the requests it watches
};
