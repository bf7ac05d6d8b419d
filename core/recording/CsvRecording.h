#pragma once
// A recording of readings to a CSV file in exactly the reader's format (readings/ReadingCsv.h):
// the header when the file is new or empty, then one row per read, written and flushed as
// they come on the writer's own thread. Appending to a file whose last row a crash cut short
// starts on a fresh line.
#include "core/recording/LineFileWriter.h"
#include "readings/Reading.h"

#include <memory>
#include <string>

class CsvRecording {
public:
    // nullptr and `failure` filled when the file cannot be opened.
    static std::unique_ptr<CsvRecording> Start(const std::string& path, LineFileWriter::Mode mode,
                                               LineFileWriter::FailureSink onFailure,
                                               WriteFailure& failure,
                                               std::size_t queueLimit = LineFileWriter::DefaultQueueLimit);

    // False once the recording has failed (the failure went to `onFailure`).
    bool Add(const Reading& reading);
    const std::string& Path() const { return path_; }

private:
    CsvRecording(std::string path, std::unique_ptr<LineFileWriter> writer);

    std::string path_;
    std::unique_ptr<LineFileWriter> writer_;
};
