/*
 * Drives a CSV recording from the GUI. Start asks for a path and, when the file already holds
 * data, whether to append or replace, then opens a CsvRecording. TakeReading adds a row for each
 * reading and counts the rows accepted, and Stop ends the recording. A write failure arrives on
 * the writer's thread, so the callback queues Failed onto this object's thread. generation_ makes
 * that queued call ignore a failure from a recording already stopped or replaced.
 */
#include "app/recording/RecordingControl.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {
// "vevozi-2026-12-13T09-30-00.csv" for that local time; no colons, which not every file system
// the file may go to allows.
QString DefaultFileName(const QDateTime& when)
{
    return QStringLiteral("vevozi-%1.csv").arg(when.toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss")));
}

// What to do with a file that holds rows already; nothing when the user cancels.
std::optional<LineFileWriter::Mode> AskAboutExisting(QWidget& owner, const QString& path)
{
    // A missing file reports size 0 as well, so a new path goes to Append without a question.
    if (QFileInfo(path).size() == 0)
        return LineFileWriter::Mode::Append;
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(),
                    QStringLiteral("%1 already holds rows.").arg(QFileInfo(path).fileName()),
                    QMessageBox::Cancel, &owner);
    box.setInformativeText(QStringLiteral("Append the new rows to it, or replace it?"));
    QPushButton* append = box.addButton(QStringLiteral("Append"), QMessageBox::AcceptRole);
    QPushButton* replace = box.addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
    box.setDefaultButton(append);
    box.exec();
    if (box.clickedButton() == append)
        return LineFileWriter::Mode::Append;
    if (box.clickedButton() == replace)
        return LineFileWriter::Mode::Replace;
    // The Cancel button, or the box closed.
    return std::nullopt;
}
} // namespace

RecordingControl::RecordingControl(QWidget& owner) : QObject(&owner), owner_(owner) {}

RecordingControl::~RecordingControl() = default;

bool RecordingControl::Start()
{
    const QString path = QFileDialog::getSaveFileName(
        &owner_, QStringLiteral("Record to CSV"), DefaultFileName(QDateTime::currentDateTime()),
        QStringLiteral("CSV files (*.csv);;All files (*)"), nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return false;
    const std::optional<LineFileWriter::Mode> mode = AskAboutExisting(owner_, path);
    if (!mode)
        return false;
    // Each Start takes a new number, and the failure callback carries it.
    const unsigned generation = ++generation_;
    // The failure comes on the writer's thread; it is handled here, in order with the rest.
    auto onFailure = [this, path, generation](const WriteFailure& failure) {
        // Queued, so Failed runs later on this object's thread and never inside the writer's call.
        QMetaObject::invokeMethod(this, [this, path, generation, failure] {
            if (generation == generation_)
                Failed(path, failure);
        }, Qt::QueuedConnection);
    };
    WriteFailure failure;
    // When the file cannot be opened, Start returns null and fills failure.reason.
    recording_ = CsvRecording::Start(path.toStdString(), *mode, onFailure, failure);
    if (!recording_) {
        QMessageBox::warning(&owner_, QCoreApplication::applicationName(),
                             QStringLiteral("Cannot record to %1: %2.")
                                 .arg(path, QString::fromStdString(failure.reason)));
        return false;
    }
    rows_ = 0;
    emit recordingChanged(true);
    return true;
}

void RecordingControl::Stop()
{
    if (!recording_)
        return;
    // Raised before the reset, so a failure already queued from this recording is dropped when it
    // arrives.
    ++generation_;
    recording_.reset();   // writes what is queued, then closes
    emit recordingChanged(false);
}

QString RecordingControl::Path() const
{
    return recording_ ? QString::fromStdString(recording_->Path()) : QString();
}

void RecordingControl::TakeReading(const Reading& reading)
{
    // Counts only the readings that Add accepted.
    if (recording_ && recording_->Add(reading))
        ++rows_;
}


void RecordingControl::Failed(const QString& path, const WriteFailure& failure)
{
    // Stop emits recordingChanged(false) before the box blocks in exec.
    Stop();
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                    QStringLiteral("Recording to %1 stopped: %2.")
                        .arg(QFileInfo(path).fileName(), QString::fromStdString(failure.reason)),
                    QMessageBox::Ok, &owner_);
    box.setDetailedText(QStringLiteral("File: %1\nEvery row before the failure is in the file, whole.").arg(path));
    box.exec();
}
