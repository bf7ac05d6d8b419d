// The line around each exchange, over a pseudo-terminal to a scripted far end: a request keeps
// the inter-frame silence after the frame before it, a late reply is dropped and never taken
// for the next answer, and the trace shows every byte received once, in order, in its role.
#include "modbus/CModBusRtu.h"
#include "modbus/MeasurementRecord.h"
#include "modbus/ModbusProtocol.h"
#include "transport/LineTime.h"
#include "tests/support/FastTiming.h"
#include "tests/support/ScriptedPeer.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono;
using namespace modbus;

namespace {
Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A trace line without its time: "RX 00 00 00 (noise)".
std::string Untimed(const TracedFrame& frame)
{
    const std::string line = FormatTraceLine(frame);
    return line.substr(line.find(' ') + 1);
}

std::string Rx(const Bytes& bytes, const std::string& outcome)
{
    return "RX " + FrameHex(bytes) + " (" + outcome + ")";
}

uint32_t EnergyOf(const MeasurementRecord& record)
{
    return DecodeMeasurement(record).energy;
}
} // namespace

TEST(LineSilence, ARequestNeverFollowsTheFrameBeforeItSoonerThanTheInterFrameSilence)
{
    // Back to back against a far end that answers at once. A master that does not wait sends
    // well within a millisecond of the reply; the silence is 29.2 ms at 1200 baud (far beyond
    // what a loaded machine adds), 3.65 ms at 9600 and the fixed 1.75 ms at 57600. The far end
    // times each gap from before it writes its reply to when it reads the request, which is
    // never shorter than the gap the master kept.
    constexpr int Reads = 8;
    for (const uint32_t baud : {1200u, 9600u, 57600u}) {
        SCOPED_TRACE(baud);
        ScriptedPeer peer({{FnReadInput, GoodReply(FnReadInput)}});
        ASSERT_TRUE(peer.Valid());
        CModBusRtu master;
        ASSERT_TRUE(master.OpenPort(peer.DevicePath(), baud)) << master.Port().LastError();
        MeasurementRecord record{};
        for (int i = 0; i < Reads; ++i)
            ASSERT_TRUE(master.ReadMeasurement(record).Ok());
        const std::vector<ScriptedPeer::Clock::duration> gaps = peer.GapsBeforeRequests();
        ASSERT_EQ(gaps.size(), static_cast<std::size_t>(Reads - 1));
        for (const auto gap : gaps)
            EXPECT_GE(gap, FrameSilence(baud)) << duration_cast<microseconds>(gap).count() << " us";
    }
}

TEST(LineRoles, TheTraceShowsEveryByteReceivedOnceInOrderWithItsRole)
{
    // Four reads, each answered with its own number as the energy: noise before the first
    // reply, extra bytes after the second, the third reply 500 ms late (after the 208 ms the
    // read waits for it, within the 1000 ms the module may take), the fourth at once.
    const Bytes noise{0x00, 0x00, 0x00};
    const Bytes extra{0x11, 0x22, 0x33};
    constexpr auto Late = milliseconds(500);
    ScriptedPeer peer([&](uint8_t, unsigned n) -> PeerReply {
        const Bytes reply = MeasurementReplyWithEnergy(n);
        switch (n) {
        case 1: return {Concat(noise, reply)};
        case 2: return {Concat(reply, extra)};
        case 3: return {reply, Late};
        default: return {reply};
        }
    });
    ASSERT_TRUE(peer.Valid());
    CModBusRtu master;
    Timing timing = FastTiming();
    timing.lateReplyLimit = milliseconds(1000);
    ApplyTiming(master, timing);
    std::vector<std::string> lines;
    FrameTrace trace([&](const TracedFrame& frame) { lines.push_back(Untimed(frame)); });
    master.SetTrace(&trace);
    ASSERT_TRUE(master.OpenPort(peer.DevicePath(), 9600)) << master.Port().LastError();

    std::vector<ExchangeResult> results;
    std::vector<uint32_t> energies;
    for (int i = 0; i < 4; ++i) {
        MeasurementRecord record{};
        results.push_back(master.ReadMeasurement(record));
        energies.push_back(EnergyOf(record));
    }

    EXPECT_EQ(results, (std::vector<ExchangeResult>{ExchangeResult::Failed(ExchangeError::UnexpectedReply),
                                                    ExchangeResult{}, ExchangeResult::Failed(ExchangeError::NoReply),
                                                    ExchangeResult{}}))
        << "noise before a reply spoils it; extra bytes after a good one do not";
    EXPECT_EQ(energies, (std::vector<uint32_t>{0, 2, 0, 4})) << "the late third reply is nobody's answer";
    const std::string request = "TX " + FrameHex(WithCrc({RequestAddress, FnReadInput, 0, 0, 0, 10}));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         request,
                         Rx(noise, "noise"),
                         Rx(MeasurementReplyWithEnergy(1), "unexpected reply"),
                         request,
                         Rx(MeasurementReplyWithEnergy(2), "ok"),
                         Rx(extra, "extra"),
                         request,
                         "RX (no reply)",
                         Rx(MeasurementReplyWithEnergy(3), "discarded"),
                         request,
                         Rx(MeasurementReplyWithEnergy(4), "ok"),
                     }));
}
