#include "core/MeasurementLoop.h"

#include "core/FailureDetails.h"
#include "core/Messages.h"
#include "core/OpenPortSession.h"
#include "platform/PreciseWakeups.h"
#include "transport/PortFailureText.h"

MeasurementLoop::MeasurementLoop(CModBusRtu& master, const LineSettings& line,
                                 const MeasuringFlag& measuring, IMainView& view, const Timing& timing)
    : master_(master), line_(line), timing_(timing), measuring_(measuring), view_(view)
{
}

MeasuringEnd MeasurementLoop::Run()
{
    // The pause is the turn's clock: it must not run long on top of the wake-up.
    const PreciseWakeups precise;
    std::string failureDetails;
    const MeasuringEnd end = Measure(failureDetails);
    view_.MeasuringEnded(end);
    if (end == MeasuringEnd::OpenFailed)
        view_.ShowFailure(msg::OpenFailed, failureDetails);
    else if (end == MeasuringEnd::GaveUp)
        view_.ShowFailure(msg::ReadFailed, failureDetails);
    return end;
}

MeasuringEnd MeasurementLoop::Measure(std::string& failureDetails)
{
    OpenPortSession session(master_, line_);
    if (!session.IsOpen()) {
        failureDetails = session.FailureDetails();
        return MeasuringEnd::OpenFailed;
    }
    uint8_t failures = 0;
    while (Measuring()) {
        const Clock::time_point pauseFrom = Turn(failures);
        if (failures == FailuresBeforeGivingUp) {
            failureDetails = PortLocation(line_.port) + tries_;
            return MeasuringEnd::GaveUp;
        }
        if (!measuring_.PauseWhileSet(pauseFrom + timing_.turnPause))
            break;
    }
    return MeasuringEnd::Stopped;
}

MeasurementLoop::Clock::time_point MeasurementLoop::Turn(uint8_t& failures)
{
    MeasurementRecord record{};
    const ExchangeResult result = master_.ReadMeasurement(record);
    // The pause counts from the end of the exchange on the line, so that neither handing its
    // frames to the trace nor the reading to the window stretches the turn.
    const Clock::time_point exchanged = master_.LastExchangeEnd();
    const auto now = std::chrono::system_clock::now();
    if (result.Ok()) {
        failures = 0;
        tries_.clear();
        const MeasurementValues values = DecodeMeasurement(record);
        view_.ShowReadouts(ReadoutsFor(values));
        view_.ReadingTaken(Reading::Answered(now, values));
        return exchanged;
    }
    view_.ReadingTaken(Reading::Failed(now, result));
    NoteFailure(++failures, result);
    if (failures == FailuresBeforeGivingUp)
        return exchanged;
    // A fresh open clears whatever the fault left in the driver; its result shows in the
    // next read. It reaches the line the session opened or nothing. A stop during the wait
    // leaves the port closed.
    master_.Port().Close();
    if (!measuring_.PauseWhileSet(timing_.reopenPause))
        return Clock::now();
    if (!master_.Port().Reopen())
        tries_ += "\nreopen: " + OpenFailureDetails(line_.port, master_.Port());
    return Clock::now();
}

void MeasurementLoop::NoteFailure(uint8_t failures, const ExchangeResult& result)
{
    tries_ += "\nread " + std::to_string(failures) + ": " +
              ExchangeStatusDetails(line_.port, master_.Port(), result);
}
