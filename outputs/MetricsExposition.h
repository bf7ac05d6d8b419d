#pragma once
// What the Prometheus endpoint serves, as a pure function of what each module's reads came to:
// the text exposition format 0.0.4, each metric family once with its HELP and TYPE, in the base
// units Prometheus names its metrics by, the values at the module's full resolution:
//
//   # HELP vevozi_voltage_volts Voltage at the module's terminals, in volts. ...
//   # TYPE vevozi_voltage_volts gauge
//   vevozi_voltage_volts{address="1",name="kitchen",port="/dev/ttyUSB0"} 230.1
//   ...
//   vevozi_read_failures_total{address="2",port="/dev/ttyUSB0",kind="no_reply"} 17
//
// A module whose last read failed has no quantity samples (nor an alarm) until it answers
// again: a value from before is not passed off as fresh, and Prometheus marks the series stale.
// Its counters and the time of its last good read stay.
#include "readings/Reading.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Every way a read fails, each counted apart (with a zero until it happens, so that a rate
// over the first failure is right).
constexpr std::array<ExchangeError, 7> FailureKinds{
    ExchangeError::PortFailure, ExchangeError::NoReply,         ExchangeError::ShortReply,
    ExchangeError::CrcMismatch, ExchangeError::UnexpectedReply, ExchangeError::OtherAddress,
    ExchangeError::Exception,
};

// A failure kind's place in FailureKinds. The switch names every kind there is, so that one
// added to ExchangeError stops the build here (-Wswitch) until it is counted too.
constexpr std::size_t FailureIndex(ExchangeError kind)
{
    switch (kind) {
    case ExchangeError::PortFailure: return 0;
    case ExchangeError::NoReply: return 1;
    case ExchangeError::ShortReply: return 2;
    case ExchangeError::CrcMismatch: return 3;
    case ExchangeError::UnexpectedReply: return 4;
    case ExchangeError::OtherAddress: return 5;
    case ExchangeError::Exception: return 6;
    case ExchangeError::None: break;
    }
    return FailureKinds.size();
}

namespace metrics_detail {
constexpr bool KindsInOrder()
{
    for (std::size_t i = 0; i < FailureKinds.size(); ++i)
        if (FailureIndex(FailureKinds[i]) != i)
            return false;
    return true;
}
} // namespace metrics_detail
static_assert(metrics_detail::KindsInOrder());

// One module's reads as the endpoint shows them.
struct ModuleMetrics {
    BusModule module;   // its address (0xF8 for the one module on the line) and name
    uint64_t reads = 0;
    std::array<uint64_t, FailureKinds.size()> failures{};   // in FailureKinds' order
    std::optional<MeasurementValues> values;                // the last read's; none while it failed
    std::optional<std::chrono::system_clock::time_point> lastGood;   // none until one answered

    void Record(const Reading& reading);
};

// The exposition for the modules in this order, each labelled with its address, its name (when
// it has one) and `port`, the device they are read through. A family without samples (the
// quantities while no module answered) is left out.
std::string FormatExposition(const std::vector<ModuleMetrics>& modules, const std::string& port);
