// vevozi-read --listen, run as a process against the simulated module, under clients that try
// to hold its endpoint up: the reads keep their slots and the run ends on time.
#include "tests/support/RawConnection.h"
#include "tests/support/ReservedPort.h"
#include "tests/tools/ReaderOutput.h"

#include <cstdlib>
#include <memory>

using namespace reader_test;

namespace {
constexpr int Slots = 20;
constexpr long long IntervalMs = 200;
// How far a row's time may lie from its slot on a loaded machine: half a slot. A read held up
// by a client would be late by the rest of that client's deadline (3 s), or skip slots.
constexpr long long SlotMarginMs = IntervalMs / 2;
// More than the endpoint holds at once (4 served, 32 held): every worker is taken all along.
constexpr int StalledClients = 40;
// A request that never ends: the request line and a header, but no blank line after them.
constexpr const char* UnfinishedRequest = "GET /metrics HTTP/1.1\r\nHost: meter\r\n";
constexpr std::size_t HugeHeaderBytes = 64 * 1024;

TEST_F(ReaderProgram, StalledScrapersDoNotDelayTheReads)
{
    uint16_t port = 0;
    const UniqueFd reservation = ReserveLoopbackPort(port);
    ASSERT_TRUE(reservation.Valid());
    ChildProcess reader({Reader, "--device", sim.DevicePath(), "--csv", "--interval", std::to_string(IntervalMs),
                         "--count", std::to_string(Slots), "--listen", "127.0.0.1:" + std::to_string(port)});
    // The header and the first row: the endpoint listens (it does before the first read).
    ASSERT_TRUE(reader.WaitForOutputCount("\n", 2, RunWithin)) << reader.OutputSoFar();
    std::vector<std::unique_ptr<RawConnection>> stalled;
    for (int i = 0; i < StalledClients; ++i) {
        stalled.push_back(std::make_unique<RawConnection>("127.0.0.1", port));
        stalled.back()->Send(UnfinishedRequest);   // those beyond what it holds are closed at once
    }
    RawConnection huge("127.0.0.1", port);
    huge.Send("GET /metrics HTTP/1.1\r\nX-Padding: " + std::string(HugeHeaderBytes, 'x'));

    const ProcessResult run = reader.Finish(RunWithin);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    const std::vector<CsvRecord> rows = CsvRowsOf(run.out);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(Slots)) << run.out;
    const long long first = IsoMilliseconds(rows.front()[0]);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const long long offSlot = IsoMilliseconds(rows[k][0]) - first - IntervalMs * static_cast<long long>(k);
        EXPECT_LE(std::abs(offSlot), SlotMarginMs) << "row " << k << " " << rows[k][0] << " is off its slot";
    }
    EXPECT_NE(SummaryOf(run.err).find(", 0 slots skipped"), std::string::npos) << run.err;
}
} // namespace
