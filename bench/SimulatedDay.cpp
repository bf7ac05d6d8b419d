/*
 * Builds the frames and readings of a module read every ReadPeriod over the past day, one read per
 * Next call: each read's offset from three start times places it on the module's clock, on the
 * steady clock of the frames and on the wall clock. Feed repeats Next and hands each exchange to
 * SessionTools, running the Qt event loop between batches.
 */
#include "bench/SimulatedDay.h"

#include "app/SessionTools.h"
#include "modbus/ModbusProtocol.h"
#include "modbus/ExchangeResult.h"

#include <QCoreApplication>

using namespace std::chrono;

// The steady and wall starts lie 24 h back, so a day of reads ends about now; meter_ and module_
// share start_ as their clock's origin.
SimulatedDay::SimulatedDay()
    : start_(MeterModel::Clock::now()), monotonicStart_(steady_clock::now() - hours(24)),
      wallStart_(system_clock::now() - hours(24)), meter_(start_), module_(start_),
      request_{modbus::RequestAddress, modbus::FnReadInput, 0, 0, 0, modbus::MeasurementRegisterCount}
{
    // The CRC is appended once, since every read sends this same request frame.
    AppendCrc(request_);
}

SimulatedExchange SimulatedDay::Next()
{
    const auto offset = ReadPeriod * index_;
    const MeterModel::Clock::time_point moduleTime = start_ + offset;
    const steady_clock::time_point monotonic = monotonicStart_ + offset;
    const system_clock::time_point wall = wallStart_ + offset;
    // The offset uses index_ before the increment, but the test uses it after: with
    // FailedReadEvery 1000, the reads at zero-based index 999, 1999 and so on fail.
    const bool failed = ++index_ % FailedReadEvery == 0;
    const TracedFrame request{monotonic, wall, FrameDirection::Sent, request_, {}, monotonic};
    if (failed) {
        const ExchangeResult none = ExchangeResult::Failed(ExchangeError::NoReply);
        return {request, TracedFrame{monotonic, wall, FrameDirection::Received, {}, none, monotonic},
                Reading::Failed(wall, none)};
    }
    return {request,
            TracedFrame{monotonic, wall, FrameDirection::Received, module_.Answer(request_, moduleTime), {},
                        monotonic},
            Reading::Answered(wall, meter_.Read(moduleTime))};
}

void SimulatedDay::Feed(SessionTools& tools, hours span, std::size_t readsPerLook)
{
    // Capped at a day: 24 h / 500 ms gives 172800 reads.
    const auto reads = static_cast<std::size_t>(std::min(span, hours(24)) / ReadPeriod);
    for (std::size_t i = 0; i < reads; ++i) {
        const SimulatedExchange exchange = Next();
        tools.TakeFrame(exchange.request);
        tools.TakeFrame(exchange.reply);
        tools.TakeReading(exchange.reading);
        if ((i + 1) % readsPerLook == 0)
            QCoreApplication::processEvents();
    }
    // Runs the loop once more for the reads after the last full batch of readsPerLook.
    QCoreApplication::processEvents();
}
