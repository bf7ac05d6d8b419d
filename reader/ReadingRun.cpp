#include "reader/ReadingRun.h"

#include "platform/IsoTime.h"
#include "readings/FixedUnits.h"
#include "transport/PortFailureText.h"

namespace {
constexpr const char* SummaryPrefix = "vevozi-read: ";

bool Ends(const SinkResult& result, RunOutcome& outcome)
{
    switch (result.status) {
    case SinkStatus::Taken:
        return false;
    case SinkStatus::OutputClosed:
        outcome = {RunEnd::OutputClosed, {}};
        return true;
    case SinkStatus::OutputFailed:
        outcome = {RunEnd::OutputFailed, result.error};
        return true;
    case SinkStatus::Stopped:
        outcome = {RunEnd::Stopped, {}};
        return true;
    case SinkStatus::Refused:
        outcome = {RunEnd::Refused, result.error};
        return true;
    }
    return false;
}
} // namespace

std::string FailedReadLine(const Reading& reading, const PortName& port, const std::string& detail)
{
    std::string line = FormatIsoTimestamp(reading.time) + " " + PortLocation(port) +
                       ": Failed to read! " + reading.error;
    if (!detail.empty())
        line += ": " + detail;
    return line;
}

ReadingRun::ReadingRun(MeterLine& line, std::vector<ReadingSink*> sinks, StopWait wait, Report report)
    : line_(line), sinks_(std::move(sinks)), wait_(std::move(wait)), report_(std::move(report))
{
}

RunOutcome ReadingRun::Run(const RunLimits& limits)
{
    RunOutcome outcome;
    SlotSchedule schedule(Clock::now(), limits.period);
    unsigned read = 0;
    bool ended = !Begin(outcome);
    while (!ended) {
        if (wait_(schedule.SlotStart())) {
            outcome = {RunEnd::Stopped, {}};
            break;
        }
        ended = Deliver(ReadOnce(), outcome);
        ++read;
        if (!ended && limits.slots != UnlimitedSlots && read >= limits.slots) {
            outcome = {RunEnd::CountReached, {}};
            ended = true;
        }
        if (!ended && limits.maxFailuresInARow != NoFailureLimit &&
            statistics_.FailedInARow() >= limits.maxFailuresInARow) {
            outcome = {RunEnd::TooManyFailures, {}};
            ended = true;
        }
        if (!ended)
            schedule.Advance(Clock::now());
    }
    statistics_.SetSkippedSlots(schedule.Skipped());
    statistics_.Finish(Clock::now());
    for (ReadingSink* sink : sinks_)
        sink->End();
    return outcome;
}

bool ReadingRun::Begin(RunOutcome& outcome)
{
    for (ReadingSink* sink : sinks_)
        if (Ends(sink->Begin(), outcome))
            return false;
    return true;
}

Reading ReadingRun::ReadOnce()
{
    const Clock::time_point start = Clock::now();
    const auto wall = std::chrono::system_clock::now();
    MeasurementRecord record{};
    const ExchangeResult result = line_.ReadMeasurement(record);
    statistics_.Record(result.Ok(), start);
    const Reading reading = result.Ok() ? Reading::Answered(wall, DecodeMeasurement(record))
                                        : Reading::Failed(wall, result);
    ReportRead(reading);
    return reading;
}

void ReadingRun::ReportRead(const Reading& reading)
{
    const PortName& port = line_.Port();
    // A port that would not open for a while (an unplugged adapter) says when it is back.
    if (line_.Reopened() && portWasLost_)
        report_(FormatIsoTimestamp(reading.time) + " " + PortLocation(port) + ": reopened");
    if (line_.Reopened())
        portWasLost_ = false;
    if (reading.values)
        return;
    const PortError& failure = line_.PortFailure();
    const bool notOpened = line_.NotOpened();
    report_(FailedReadLine(reading, port, failure.text));
    // The hint once while the port stays lost, not once a slot while an adapter is unplugged.
    const std::string hint = notOpened ? PortFailureHint(failure.kind, port) : std::string();
    if (!hint.empty() && !portWasLost_)
        report_(hint);
    portWasLost_ = portWasLost_ || notOpened;
}

bool ReadingRun::Deliver(const Reading& reading, RunOutcome& outcome)
{
    for (ReadingSink* sink : sinks_)
        if (Ends(sink->Take(reading), outcome))
            return true;
    return false;
}

std::string ReadingRun::SummaryLine() const
{
    std::string line = SummaryPrefix + statistics_.SummaryPart();
    for (const ReadingSink* sink : sinks_) {
        const std::string part = sink->SummaryPart();
        if (!part.empty())
            line += ", " + part;
    }
    return line;
}
