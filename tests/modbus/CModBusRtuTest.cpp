/*
 * Runs CModBusRtu against a pseudo-terminal pair whose far end plays the module: a helper thread
 * takes the request bytes and sends a canned reply while the operation runs on the test thread.
 * The tests check the exact request each operation sends and that good replies are accepted and
 * copied into the caller's block. They also cover the calibration pause, the timeout for a silent
 * module, an exception reply that leaves the block untouched, stale input before a request being
 * ignored, and a closed or missing port failing without reading.
 */
#include "modbus/CModBusRtu.h"
#include "tests/support/PtyPair.h"
#include "tests/support/ReplyFrames.h"
#include "tests/support/WaitUntil.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

using namespace std::chrono;

namespace {
class ModbusOverPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a pseudo-terminal nothing else can run, so the fixture stops here.
        ASSERT_TRUE(pty.Valid());
        // The master opens the slave path, and the test talks to it through pty's other end.
        ASSERT_TRUE(master.OpenPort(pty.SlavePath(), 9600)) << master.Port().LastError();
    }

    // Runs `operation` while the far end takes a request of `requestBytes` and answers `reply`.
    ExchangeResult Exchange(const std::function<ExchangeResult()>& operation, std::size_t requestBytes,
                            const Bytes& reply)
    {
        // The far end needs its own thread because operation() blocks until it has a reply or
        // times out; it answers only after taking requestBytes bytes or waiting two seconds.
        auto peer = std::async(std::launch::async, [&] {
            Bytes got = pty.Receive(requestBytes, milliseconds(2000));
            // An empty reply plays a module that stays silent.
            if (!reply.empty())
                pty.Send(reply);
            return got;
        });
        const ExchangeResult result = operation();
        // Collected after the operation returns, so request holds what the far end received, ready
        // for the comparisons that follow.
        request = peer.get();
        return result;
    }

    PtyPair pty;
    CModBusRtu master;
    Bytes request;
};

struct RequestCase {
    const char* name;
    std::function<ExchangeResult(CModBusRtu&)> operation;
    Bytes expectedRequest;
    Bytes reply;
};

Bytes Payload(std::size_t n) { return Counting(n, 0x10); }
} // namespace

TEST_F(ModbusOverPty, EachOperationSendsItsExactRequestAndAcceptsItsReply)
{
    MeasurementRecord record{};
    ParameterBlock params{};
    InternalBlock internal{};
    ParameterPayload paramPayload{};
    InternalPayload internalPayload{};
    const Bytes p8 = Payload(8), p18 = Payload(18);
    std::copy(p8.begin(), p8.end(), paramPayload.begin());
    std::copy(p18.begin(), p18.end(), internalPayload.begin());

    // Address 0xF8, function 0x10, start register 0, four registers, then a byte count of 8 before
    // the eight payload bytes; WithCrc adds the CRC below.
    Bytes writeParams{0xF8, 0x10, 0x00, 0x00, 0x00, 0x04, 0x08};
    writeParams.insert(writeParams.end(), p8.begin(), p8.end());
    // The same layout after the 0x4B 0x19 pair: start register 0x000D, nine registers and a byte
    // count of 0x12, which is 18.
    Bytes writeInternal{0xF8, 0x46, 0x4B, 0x19, 0x00, 0x0D, 0x00, 0x09, 0x12};
    writeInternal.insert(writeInternal.end(), p18.begin(), p18.end());

    // The first two requests list their CRC bytes literally, the others get them from WithCrc, and
    // ResetEnergy's reply echoes its request exactly.
    const std::vector<RequestCase> cases = {
        {"ReadMeasurement", [&](CModBusRtu& m) { return m.ReadMeasurement(record); },
         {0xF8, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x64, 0x64}, ReadReply(0x04, Counting(20))},
        {"ReadParameters", [&](CModBusRtu& m) { return m.ReadParameters(params); },
         {0xF8, 0x03, 0x00, 0x00, 0x00, 0x07, 0x10, 0x61}, ReadReply(0x03, Counting(14))},
        {"ReadInternalParameters", [&](CModBusRtu& m) { return m.ReadInternalParameters(internal); },
         WithCrc({0xF8, 0x43, 0x4B, 0x19, 0x00, 0x00, 0x00, 0x16}), ReadReply(0x43, Counting(44))},
        {"WriteParameters", [&](CModBusRtu& m) { return m.WriteParameters(paramPayload); },
         WithCrc(writeParams), WithCrc({0xF8, 0x10, 0x00, 0x00, 0x00, 0x04})},
        {"WriteInternalParameters",
         [&](CModBusRtu& m) { return m.WriteInternalParameters(internalPayload); },
         WithCrc(writeInternal), WithCrc({0xF8, 0x46, 0x00, 0x0D, 0x00, 0x09})},
        {"ResetEnergy", [&](CModBusRtu& m) { return m.ResetEnergy(); }, {0xF8, 0x42, 0xC2, 0x41},
         {0xF8, 0x42, 0xC2, 0x41}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExchangeResult result = Exchange([&] { return c.operation(master); }, c.expectedRequest.size(),
                                               c.reply);
        EXPECT_EQ(request, c.expectedRequest);
        EXPECT_TRUE(result.Ok());
    }
    // The reads copied their data into the caller's blocks: 20, 14 and 44 bytes, the counts the
    // replies carried.
    EXPECT_EQ(Bytes(record.begin(), record.end()), Counting(20));
    EXPECT_EQ(Bytes(params.begin(), params.end()), Counting(14));
    EXPECT_EQ(Bytes(internal.begin(), internal.end()), Counting(44));
}

TEST_F(ModbusOverPty, CalibrateWaitsThreeSecondsThenReadsTheQueuedReply)
{
    const auto start = steady_clock::now();
    // Six request bytes, four plus the CRC; the reply sits on the line during the pause and is
    // read after it.
    const ExchangeResult result = Exchange([&] { return master.Calibrate(); }, 6,
                                           WithCrc({0xF8, 0x41, 0x4B, 0x19}));
    const auto took = duration_cast<milliseconds>(steady_clock::now() - start).count();
    EXPECT_EQ(request, WithCrc({0xF8, 0x41, 0x4B, 0x19}));
    EXPECT_TRUE(result.Ok());
    // At least the three-second pause, with half a second allowed for the exchange itself.
    EXPECT_GE(took, 3000);
    EXPECT_LT(took, 3500);
}

TEST(ModbusCalibrate, FailedWriteStillPausesThenReportsPortFailure)
{
    CModBusRtu master;   // never opened: the write fails
    // A shorter pause keeps the test quick; the pause is still taken although nothing was written.
    master.SetCalibratePause(milliseconds(300));
    const auto start = steady_clock::now();
    EXPECT_EQ(master.Calibrate(), ExchangeResult::Failed(ExchangeError::PortFailure));
    EXPECT_GE(duration_cast<milliseconds>(steady_clock::now() - start).count(), 300);
}

TEST(ModbusOpenPort, MissingDeviceFailsAndLeavesThePortClosed)
{
    CModBusRtu master;
    // A failed open leaves the port closed but keeps the requested baud rate.
    EXPECT_FALSE(master.OpenPort("/dev/does-not-exist-vevozi", 9600));
    EXPECT_FALSE(master.Port().IsOpen());
    EXPECT_EQ(master.Port().BaudRate(), 9600);
}

TEST_F(ModbusOverPty, SilentModuleIsAMissingReplyAfterTheHeaderTimeoutAlone)
{
    MeasurementRecord record{};
    const auto start = steady_clock::now();
    // An empty reply: the far end takes the eight-byte request and stays silent.
    const ExchangeResult result = Exchange([&] { return master.ReadMeasurement(record); }, 8, {});
    const auto took = duration_cast<milliseconds>(steady_clock::now() - start).count();
    EXPECT_EQ(result, ExchangeResult::Failed(ExchangeError::NoReply));
    // Header: 1000 + 2 x 20 ms, and no body read after it (that would add 1460 ms).
    EXPECT_GE(took, 1040);
    // Under two seconds shows that no body read followed the header timeout.
    EXPECT_LT(took, 2000);
}

TEST_F(ModbusOverPty, ExceptionToInternalReadLeavesTheBlockUntouched)
{
    InternalBlock block;
    block.fill(0x5A);
    // Ten request bytes, eight plus the CRC; the reply's function 0xC3 is 0x43 with its high bit
    // set and carries exception code 3.
    const ExchangeResult result = Exchange([&] { return master.ReadInternalParameters(block); }, 10,
                                           WithCrc({0xF8, 0xC3, 0x03}));
    EXPECT_EQ(result, ExchangeResult::ModuleException(3));
    // Every byte still holds the fill, so nothing from the failed reply was copied.
    EXPECT_EQ(Bytes(block.begin(), block.end()), Bytes(44, 0x5A));
}

TEST_F(ModbusOverPty, LateReplyToAnEarlierRequestIsNotTakenForTheNextOne)
{
    // The stale reply carries different data, so reading it in place of the fresh one would show
    // in the record.
    const Bytes stale = ReadReply(0x04, Counting(20, 0x80));
    pty.Send(stale);   // arrives unasked before the request
    // Counts the bytes waiting on the slave side with FIONREAD; a failing ioctl counts as zero.
    const auto waiting = [&] {
        int bytes = 0;
        return ::ioctl(pty.SlaveKeepAliveFd(), FIONREAD, &bytes) == 0 ? static_cast<std::size_t>(bytes) : 0;
    };
    // Waits until the whole stale frame sits unread in the port's input before the request goes
    // out.
    ASSERT_TRUE(WaitUntil([&] { return waiting() == stale.size(); }, seconds(10))) << "in the port's input";
    MeasurementRecord record{};
    const ExchangeResult result = Exchange([&] { return master.ReadMeasurement(record); }, 8,
                                           ReadReply(0x04, Counting(20)));
    EXPECT_TRUE(result.Ok());
    EXPECT_EQ(Bytes(record.begin(), record.end()), Counting(20));
}

TEST_F(ModbusOverPty, ClosedPortFailsWithoutReading)
{
    // Both a read and ResetEnergy must then report PortFailure without touching the line.
    master.Port().Close();
    MeasurementRecord record{};
    EXPECT_EQ(master.ReadMeasurement(record), ExchangeResult::Failed(ExchangeError::PortFailure));
    EXPECT_EQ(master.ResetEnergy(), ExchangeResult::Failed(ExchangeError::PortFailure));
}
