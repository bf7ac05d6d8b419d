// The reply check over a real line: each of the module's operations gets every reply of
// tests/support/ReplyFrames.h from a scripted far end on a pseudo-terminal and must give that
// reply's result, filling the caller's block only from a good reply. Then the failed transfers,
// which a line cannot be made to produce at will, on a port that fails where it is told to.
#include "modbus/RtuExchange.h"
#include "tests/support/FastTiming.h"
#include "tests/support/PortOnPty.h"
#include "tests/support/ReplyFrames.h"
#include "transport/CSerial.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <gtest/gtest.h>

using namespace std::chrono;
using namespace modbus;

namespace {
constexpr uint8_t Sentinel = 0xEE;
constexpr std::size_t DataAt = 3;   // after address, function and byte count

void NoPause(milliseconds) {}

// Runs one operation; a read hands back the caller's block as the operation left it (filled
// with Sentinel before), writes and commands leave `block` empty.
template <typename Exchange>
using Runner = std::function<ExchangeResult(Exchange&, Bytes& block)>;

template <typename Exchange, typename Block>
Runner<Exchange> IntoBlock(ExchangeResult (Exchange::*read)(Block&))
{
    return [read](Exchange& exchange, Bytes& block) {
        Block b;
        b.fill(Sentinel);
        const ExchangeResult result = (exchange.*read)(b);
        block.assign(b.begin(), b.end());
        return result;
    };
}

Bytes DataOf(const Bytes& readReply)
{
    return Bytes(readReply.begin() + DataAt, readReply.end() - 2);
}

using LineExchange = RtuExchange<CSerial>;

struct Operation {
    const char* name;
    uint8_t function;
    std::size_t requestBytes;
    Runner<LineExchange> run;
};

void PrintTo(const Operation& op, std::ostream* os) { *os << op.name; }

// At a fraction of real time: a missing or short reply waits out the port's time-outs.
class ReplyCheck : public PortOnPty<::testing::TestWithParam<Operation>> {
protected:
    void SetUp() override
    {
        PortOnPty::SetUp();
        port.SetTimeouts(FastTiming().port);
    }
};

TEST_P(ReplyCheck, GivesEachReplyItsResultAndBelievesOnlyAGoodOne)
{
    const Operation& op = GetParam();
    for (const ReplyCase& c : ReplyCases(op.function)) {
        SCOPED_TRACE(c.name);
        auto peer = std::async(std::launch::async, [&] {
            const Bytes request = pty.Receive(op.requestBytes, milliseconds(2000));
            pty.Send(c.reply);
            return request;
        });
        LineExchange exchange(port, &NoPause);
        Bytes block;
        const ExchangeResult result = op.run(exchange, block);
        EXPECT_EQ(peer.get().size(), op.requestBytes);
        EXPECT_EQ(result, c.result);
        if (c.result.Ok() && !block.empty())
            EXPECT_EQ(block, DataOf(c.reply));
        else
            EXPECT_EQ(block, Bytes(block.size(), Sentinel)) << "block changed by a reply not believed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ReplyCheck,
    ::testing::Values(
        Operation{"ReadMeasurement", FnReadInput, 8, IntoBlock(&LineExchange::ReadMeasurement)},
        Operation{"ReadParameters", FnReadHolding, 8, IntoBlock(&LineExchange::ReadParameters)},
        Operation{"ReadInternalParameters", FnReadInternal, 10, IntoBlock(&LineExchange::ReadInternalParameters)},
        Operation{"WriteParameters", FnWriteMultiple, 17,
                  [](LineExchange& e, Bytes&) { return e.WriteParameters(ParameterPayload{}); }},
        Operation{"WriteInternalParameters", FnWriteInternal, 29,
                  [](LineExchange& e, Bytes&) { return e.WriteInternalParameters(InternalPayload{}); }},
        Operation{"Calibrate", FnCalibrate, 6, [](LineExchange& e, Bytes&) { return e.Calibrate(); }},
        Operation{"ResetEnergy", FnResetEnergy, 4, [](LineExchange& e, Bytes&) { return e.ResetEnergy(); }}),
    [](const ::testing::TestParamInfo<Operation>& param) { return std::string(param.param.name); });

// Hands out `reply` as reads ask for it, and fails the write or the read the row names; the
// line is quiet around the exchange.
class FailingPort {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int NoFailure = -1;

    FailingPort(Bytes reply, bool writeFails, int failingRead)
        : reply_(std::move(reply)), writeFails_(writeFails), failingRead_(failingRead) {}

    bool Write(unsigned, const uint8_t*) { return !writeFails_; }
    bool Read(unsigned count, uint8_t* buffer, unsigned& got)
    {
        got = 0;
        if (reads_++ == failingRead_)
            return false;
        got = static_cast<unsigned>(std::min<std::size_t>(count, reply_.size() - at_));
        std::memcpy(buffer, reply_.data() + at_, got);
        at_ += got;
        return true;
    }
    bool ReadUntilQuiet(unsigned, uint8_t*, unsigned& got, Clock::time_point, Clock::duration)
    {
        got = 0;
        return true;
    }
    Clock::time_point LastLineActivity() const { return {}; }
    void PurgeInput() {}

private:
    Bytes reply_;
    std::size_t at_ = 0;
    bool writeFails_;
    int failingRead_;
    int reads_ = 0;
};

struct TransferFailure {
    const char* name;
    Bytes reply;
    bool writeFails;
    int failingRead;   // 0: the header read, 1: the body or exception read
};

TEST(ReplyCheckTransfers, AFailedTransferAtAnyStepIsAPortFailure)
{
    const std::vector<TransferFailure> cases = {
        {"request not written", GoodReply(FnReadInput), true, FailingPort::NoFailure},
        {"header read fails", GoodReply(FnReadInput), false, 0},
        {"body read fails", GoodReply(FnReadInput), false, 1},
        {"exception read fails", WithCrc({0xF8, 0x84, 0x02}), false, 1},
    };
    for (const TransferFailure& c : cases) {
        SCOPED_TRACE(c.name);
        FailingPort port(c.reply, c.writeFails, c.failingRead);
        RtuExchange<FailingPort> exchange(port, &NoPause);
        MeasurementRecord record;
        record.fill(Sentinel);
        EXPECT_EQ(exchange.ReadMeasurement(record), ExchangeResult::Failed(ExchangeError::PortFailure));
        EXPECT_EQ(Bytes(record.begin(), record.end()), Bytes(record.size(), Sentinel));
    }
}

// A module asked at its own address on a bus: the request carries the address, and only a
// reply from it is believed.
class ReplyCheckAddressed : public PortOnPty<> {};

TEST_F(ReplyCheckAddressed, OnlyTheModuleAskedMayAnswer)
{
    constexpr uint8_t Asked = 5;
    struct AddressCase {
        const char* name;
        uint8_t from;
        ExchangeResult result;
    };
    const AddressCase cases[] = {
        {"the module asked", Asked, ExchangeResult{}},
        {"another module (crosstalk)", 6, ExchangeResult::Failed(ExchangeError::OtherAddress)},
        {"the any-module address", RequestAddress, ExchangeResult::Failed(ExchangeError::OtherAddress)},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes reply = GoodReply(FnReadInput);
        reply[0] = c.from;
        reply = WithCrc(Bytes(reply.begin(), reply.end() - 2));
        auto peer = std::async(std::launch::async, [&] {
            const Bytes request = pty.Receive(8, milliseconds(2000));
            pty.Send(reply);
            return request;
        });
        LineExchange exchange(port, &NoPause);
        exchange.SetAddress(Asked);
        MeasurementRecord record;
        record.fill(Sentinel);
        EXPECT_EQ(exchange.ReadMeasurement(record), c.result);
        EXPECT_EQ(peer.get(), WithCrc({Asked, FnReadInput, 0x00, 0x00, 0x00, 0x0A}));
        if (!c.result.Ok()) {
            EXPECT_EQ(Bytes(record.begin(), record.end()), Bytes(record.size(), Sentinel));
        }
    }
}
} // namespace
