/*
 * Opens a LineFileWriter on the path and queues the CSV lead-in before any reading. Each Add then
 * formats one reading as a row and hands it to the writer's queue.
 */
#include "core/recording/CsvRecording.h"

#include "readings/ReadingCsv.h"

std::unique_ptr<CsvRecording> CsvRecording::Start(const std::string& path, LineFileWriter::Mode mode,
                                                  LineFileWriter::FailureSink onFailure,
                                                  WriteFailure& failure, std::size_t queueLimit)
{
    std::unique_ptr<LineFileWriter> writer =
        LineFileWriter::Open(path, mode, std::move(onFailure), failure, queueLimit);
    if (!writer)
        return nullptr;
    // Nothing is queued when LeadIn returns empty for where the file ends.
    if (std::string lead = LeadIn(writer->Start(), ReadingCsvHeader()); !lead.empty())
        writer->Write(std::move(lead));
    // Uses new rather than make_unique, since the constructor is private.
    return std::unique_ptr<CsvRecording>(new CsvRecording(path, std::move(writer)));
}

CsvRecording::CsvRecording(std::string path, std::unique_ptr<LineFileWriter> writer)
    : path_(std::move(path)), writer_(std::move(writer))
{
}

bool CsvRecording::Add(const Reading& reading)
{
    return writer_->Write(FormatReadingCsv(reading));
}
