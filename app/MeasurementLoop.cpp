/*
 * Runs the measuring worker. It holds the port open for the whole loop and reads and shows one
 * measurement per turn. A failure counter owned by Run and updated by Turn counts failed reads in
 * a row, and the loop stops with a message when the counter reaches the limit.
 */
#include "app/MeasurementLoop.h"

#include "app/MeasurementDisplay.h"
#include "app/Messages.h"
#include "app/OpenPortSession.h"

#include <thread>

MeasurementLoop::MeasurementLoop(CModBusRtu& master, const PortSettings& settings,
                                 const std::atomic<bool>& measuring, IMainView& view)
    : master_(master), settings_(settings), measuring_(measuring), view_(view)
{
}

void MeasurementLoop::Run()
{
    OpenPortSession session(master_, settings_, view_);
    if (!session.IsOpen()) {
        view_.ShowMessage(msg::OpenFailed);
        return;
    }
    uint8_t failures = 0;
    while (Measuring()) {
        Turn(failures);
        // Checked right after the turn, so the last failure ends the loop without a reopen or a
        // pause.
        if (failures == FailuresBeforeGivingUp) {
            view_.ShowMessage(msg::ReadFailed);
            return;
        }
        std::this_thread::sleep_for(TurnPause);
    }
}

void MeasurementLoop::Turn(uint8_t& failures)
{
    MeasurementRecord record{};
    if (master_.ReadMeasurement(record) == modbus::StatusOk) {
        // Any good read resets the count, so only failures in a row lead to giving up.
        failures = 0;
        ShowReading(DecodeMeasurement(record), view_.DisplayGauges());
        return;
    }
    if (++failures == FailuresBeforeGivingUp)
        return;
    // A fresh open clears whatever the fault left in the driver; its result shows in the
    // next read.
    master_.Port().Close();
    std::this_thread::sleep_for(ReopenPause);
    master_.OpenPort(settings_.portNumber, settings_.baudRate);
}
