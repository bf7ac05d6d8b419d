#include "reader/BusTiming.h"

#include "modbus/ModbusProtocol.h"
#include "transport/LineTime.h"

namespace {
using namespace std::chrono;

constexpr std::size_t RequestBytes = 8;   // address, function, start, count, CRC

milliseconds CeilMs(nanoseconds t) { return ceil<milliseconds>(t); }
} // namespace

nanoseconds ExchangeTime(std::size_t requestBytes, std::size_t replyBytes, uint32_t baudRate, const BusTiming& timing)
{
    return LineTime(requestBytes + replyBytes, baudRate) + timing.moduleTurnaround + FrameSilence(baudRate);
}

nanoseconds RoundTime(std::size_t modules, uint32_t baudRate, const BusTiming& timing)
{
    const std::size_t replyBytes = modbus::ReadReplyLength(modbus::MeasurementRegisterCount);
    return static_cast<int64_t>(modules) * ExchangeTime(RequestBytes, replyBytes, baudRate, timing);
}

PortTimeouts BusReplyTimeouts(uint32_t baudRate, const BusTiming& timing)
{
    // A read of n bytes ends after readTotalConstant + n * readTotalPerByte (the clock starts
    // as the request is handed to the driver): the header's two bytes after the request's time
    // on the line, the allowance and two byte times with a millisecond each beyond them
    // (9 + 30 + 2 * 3 = 45 ms at 9600 baud).
    constexpr milliseconds ByteMargin{1};
    PortTimeouts t;
    t.readTotalPerByte = CeilMs(ByteTime(baudRate)) + ByteMargin;
    t.readTotalConstant = CeilMs(LineTime(RequestBytes, baudRate)) + timing.replyAllowance;
    return t;
}

void ApplyBusTiming(CModBusRtu& master, uint32_t baudRate, const BusTiming& timing)
{
    master.Port().SetTimeouts(BusReplyTimeouts(baudRate, timing));
    master.SetLateReplyLimit(timing.replyAllowance);
}

std::string RoundTooLongLine(std::size_t modules, uint32_t baudRate, milliseconds interval, const BusTiming& timing)
{
    const milliseconds round = CeilMs(RoundTime(modules, baudRate, timing));
    if (round <= interval)
        return {};
    const bool one = modules == 1;
    const std::string ms = std::to_string(round.count()) + " ms";
    return "vevozi-read: " + std::to_string(modules) + (one ? " module takes " : " modules take ") + ms +
           " a round at " + std::to_string(baudRate) + " baud, more than the interval of " +
           std::to_string(interval.count()) + " ms: reading " + (one ? "it" : "them") +
           " back to back (the shortest interval that fits is " + ms + ")";
}
