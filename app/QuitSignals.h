#pragma once
// SIGTERM, SIGHUP and SIGINT (the session ending, a service manager, a closed terminal,
// Ctrl+C) as a request to end the program, handed to the GUI thread as `requested`. The
// handler only writes a byte to a pipe, so the signal may land on any thread.
// The handler also marks the program as ending (app/ProgramEnding) itself, so that a stderr
// line that waits for a blocked stderr, on the GUI thread too, is given up at once.
// One instance at a time, made and destroyed on the GUI thread; the destructor puts the
// previous handlers back.
#include <QObject>

#include <array>
#include <csignal>

class QSocketNotifier;

class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

signals:
    void requested();

private:
    void Drain();

    static constexpr std::array<int, 3> Signals{SIGTERM, SIGHUP, SIGINT};
    std::array<int, 2> pipe_{-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    std::array<struct sigaction, Signals.size()> previous_{};
};
