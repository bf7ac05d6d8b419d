#pragma once
// Record to CSV as the user meets it: the standard file dialog, a question before anything is
// appended to or replaces a file that holds rows already (never a silent truncation), one row
// per read while recording, and a box saying why when a write fails, which ends the recording
// with every earlier row whole. The file offered is named by the date and time
// ("vevozi-2026-12-13T09-30-00.csv"), so that a second recording starts a file of its own.
// GUI thread only; the rows go out on the recording's own thread.
#include "core/recording/CsvRecording.h"

#include <QObject>

#include <memory>

class QWidget;

class RecordingControl : public QObject {
    Q_OBJECT
public:
    explicit RecordingControl(QWidget& owner);
    ~RecordingControl() override;

    // Asks for the file and starts; false when the user cancelled or the file did not open.
    bool Start();
    void Stop();
    bool Recording() const { return recording_ != nullptr; }
    QString Path() const;
    // The rows handed to the file since the recording started.
    unsigned long long Rows() const { return rows_; }

    void TakeReading(const Reading& reading);

signals:
    void recordingChanged(bool recording);

private:
    void Failed(const QString& path, const WriteFailure& failure);

    QWidget& owner_;
    std::unique_ptr<CsvRecording> recording_;
    // Tells a failure that arrives from a recording already ended from the current one's.
    unsigned generation_ = 0;
    unsigned long long rows_ = 0;
};
