/*
 * Drives a run: Run waits on the stop wait until each slot's start. ReadRound then reads every
 * module in turn through ReadOnce, which records statistics, builds the Reading and reports
 * failures, and Deliver passes each reading to the sinks in order. Any sink status other than
 * Taken ends the run and stops delivery to the later sinks. When the loop ends, the skipped slots
 * and the end time go into the statistics and every sink gets End, also on an early end.
 */
#include "reader/ReadingRun.h"

#include "platform/IsoTime.h"
#include "modbus/ModbusProtocol.h"
#include "readings/FixedUnits.h"
#include "transport/PortFailureText.h"

#include <algorithm>

namespace {
constexpr const char* SummaryPrefix = "vevozi-read: ";

// Turns a sink's result into the run's outcome and returns true when the run must end; only
// OutputFailed and Refused carry an error text.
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
    std::string line = FormatIsoTimestamp(reading.time) + " " + PortLocation(port);
    if (reading.module)
        line += " " + ModuleText(*reading.module);
    line += ": Failed to read! " + reading.error;
    if (!detail.empty())
        line += ": " + detail;
    return line;
}

// statistics_ gets at least one entry, which matches the single module added below when there is
// no bus; this depends on modules_ being declared before statistics_.
ReadingRun::ReadingRun(MeterLine& line, std::vector<BusModule> modules, std::vector<ReadingSink*> sinks,
                       StopWait wait, Report report)
    : line_(line), modules_(std::move(modules)), onBus_(!modules_.empty()), sinks_(std::move(sinks)),
      wait_(std::move(wait)), report_(std::move(report)), statistics_(std::max<std::size_t>(modules_.size(), 1))
{
    // Without a bus, one entry at modbus::RequestAddress is added so that the round loop reads it
    // like a bus module, while onBus_, set before this push, keeps its readings and summary
    // unnamed.
    if (!onBus_)
        modules_.push_back(BusModule{modbus::RequestAddress, {}, {}});
}

RunOutcome ReadingRun::Run(const RunLimits& limits)
{
    RunOutcome outcome;
    SlotSchedule schedule(Clock::now(), limits.period, limits.pace);
    unsigned read = 0;
    // A sink failing in Begin ends the run before any read, and End still reaches every sink.
    bool ended = !Begin(outcome);
    while (!ended) {
        if (wait_(schedule.SlotStart())) {
            outcome = {RunEnd::Stopped, {}};
            break;
        }
        ended = ReadRound(outcome);
        ++read;
        // read counts rounds, not module reads: slots = 3 with two modules makes six reads;
        // UnlimitedSlots never ends the run this way.
        if (!ended && limits.slots != UnlimitedSlots && read >= limits.slots) {
            outcome = {RunEnd::CountReached, {}};
            ended = true;
        }
        // This is checked only after a full round and needs every module at the limit: with a
        // limit of 3, one module failing 5 times in a row while another answers does not end the
        // run.
        if (!ended && limits.maxFailuresInARow != NoFailureLimit &&
            statistics_.EveryModuleFailedInARow(limits.maxFailuresInARow)) {
            outcome = {RunEnd::TooManyFailures, {}};
            ended = true;
        }
        // Advance is skipped after the last round, so an overrun of that round is never counted as
        // skipped.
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

bool ReadingRun::ReadRound(RunOutcome& outcome)
{
    bool anyAnswered = false;
    for (std::size_t i = 0; i < modules_.size(); ++i) {
        // A stop asked for during a long round ends it between two reads.
        if (i > 0 && wait_(Clock::time_point{})) {
            outcome = {RunEnd::Stopped, {}};
            return true;
        }
        const Reading reading = ReadOnce(i);
        anyAnswered = anyAnswered || reading.values.has_value();
        if (Deliver(reading, outcome))
            return true;
    }
    // A round ended early by a stop or a sink never reaches EndRound.
    line_.EndRound(anyAnswered);
    return false;
}

Reading ReadingRun::ReadOnce(std::size_t module)
{
    // The monotonic start feeds the outage figures; the wall time stamps the reading.
    const Clock::time_point start = Clock::now();
    const auto wall = std::chrono::system_clock::now();
    MeasurementRecord record{};
    const ExchangeResult result = line_.ReadMeasurement(modules_[module].address, record);
    statistics_.Record(module, result.Ok(), start);
    Reading reading = result.Ok() ? Reading::Answered(wall, DecodeMeasurement(record)) : Reading::Failed(wall, result);
    if (onBus_)
        reading.module = modules_[module];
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
    // portWasLost_ is updated after this check, so the first failed open of a loss gets the hint
    // and later ones do not until the port reopens.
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
    // One module of a bus has its name on the run's line; several a line each before it.
    std::string line = SummaryPrefix;
    if (onBus_ && modules_.size() == 1)
        line += ModuleText(modules_.front()) + ": ";
    // Each module's line ends with a newline and a fresh prefix, so the run's totals follow on the
    // last line.
    for (std::size_t i = 0; onBus_ && modules_.size() > 1 && i < modules_.size(); ++i)
        line += ModuleText(modules_[i]) + ": " + statistics_.Module(i).SummaryPart() + "\n" + SummaryPrefix;
    line += statistics_.SummaryPart();
    for (const ReadingSink* sink : sinks_) {
        const std::string part = sink->SummaryPart();
        // Sinks with nothing to say add no separator.
        if (!part.empty())
            line += ", " + part;
    }
    return line;
}
