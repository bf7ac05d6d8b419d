#pragma once
// Time on a bus of modules: how long a measurement read of one module takes at a line speed,
// so a round of them, and how long to wait for a module that may not be there. Pure; the
// figures are settings so that tests and benchmarks can state their own.
#include "modbus/CModBusRtu.h"
#include "transport/PortTimeouts.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

struct BusTiming {
    // From a request's last byte on the line to the first byte of the module's reply.
    std::chrono::microseconds moduleTurnaround{5000};
    // How long beyond the request's and the reply header's time on the line a reply may take
    // to come: the module's turnaround, with room for a USB adapter's latency timer (it holds
    // received bytes up to 16 ms) and a late wake-up.
    std::chrono::milliseconds replyAllowance{30};
};

// One request (8 bytes) and its reply on the line, the module's turnaround between them and
// the silence of 3.5 characters before the next request.
std::chrono::nanoseconds ExchangeTime(std::size_t requestBytes, std::size_t replyBytes, uint32_t baudRate,
                                      const BusTiming& timing = {});
// A round of `modules` measurement reads, one after the other.
std::chrono::nanoseconds RoundTime(std::size_t modules, uint32_t baudRate, const BusTiming& timing = {});
// The port's time-outs on a bus: a module that does not answer costs the request's and a reply
// header's time on the line plus the allowance (45 ms at 9600 baud), instead of the one module's
// second, so that a silent module holds up the others little and a scan of every address is
// quick. A reply's body gets a byte time and a millisecond a byte beyond that.
PortTimeouts BusReplyTimeouts(uint32_t baudRate, const BusTiming& timing = {});
// The master set for a bus: the time-outs above, and the wait for a late reply after a failed
// exchange cut to the allowance, since every module begins its reply within it; a module that
// did not is taken as silent, and the next request (to the next module) goes out at once.
void ApplyBusTiming(CModBusRtu& master, uint32_t baudRate, const BusTiming& timing = {});

// When a round of `modules` cannot be read within `interval` at `baudRate`, the line that says
// so and names the shortest interval that fits; empty when it fits.
std::string RoundTooLongLine(std::size_t modules, uint32_t baudRate, std::chrono::milliseconds interval,
                             const BusTiming& timing = {});
