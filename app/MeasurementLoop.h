#pragma once
// The measuring worker's procedure: read every 500 ms while the measuring flag is set, ride
// out a failed read by closing, waiting 1000 ms and reopening, and give up on the third
// failure in a row. The port is closed on every way out.
#include "app/IMainView.h"
#include "app/PortSettings.h"
#include "modbus/CModBusRtu.h"

#include <atomic>
#include <chrono>
#include <cstdint>

class MeasurementLoop {
public:
    static constexpr std::chrono::milliseconds TurnPause{500};
    static constexpr std::chrono::milliseconds ReopenPause{1000};
    static constexpr uint8_t FailuresBeforeGivingUp = 3;

    MeasurementLoop(CModBusRtu& master, const PortSettings& settings,
                    const std::atomic<bool>& measuring, IMainView& view);
    void Run();

private:
    void Turn(uint8_t& failures);
    bool Measuring() const { return measuring_.load(); }

    CModBusRtu& master_;
    const PortSettings settings_;
    const std::atomic<bool>& measuring_;
    IMainView& view_;
};
