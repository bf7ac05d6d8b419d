// Each fault mode as the host sees it on the wire, its limits, and the alarm register.
#include "tests/tools/HostLineFixture.h"

using namespace std::chrono;

namespace {
// One measurement read and its fault-free reply; most expected frames below are spoilt copies of
// this reply.
const Bytes ReadMeasurement{0xF8, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x64, 0x64};
const Bytes MeasurementReply{0xF8, 0x04, 0x14, 0x08, 0xFD, 0x12, 0x34, 0x00, 0x01, 0x30, 0x39, 0x00, 0x00,
                             0xE2, 0x40, 0x00, 0x01, 0x01, 0xF4, 0x00, 0x62, 0x00, 0x00, 0x43, 0xF5};
// A parameter write, checked by its effect: alarm power goes from 2300 W to 1000 W.
const Bytes WriteParameters{0xF8, 0x10, 0x00, 0x00, 0x00, 0x04, 0x08, 0x02, 0x00,
                            0xE8, 0x03, 0x05, 0x00, 0x34, 0x12, 0xCB, 0xC8};
constexpr std::size_t WriteReplyBytes = 8;
// How long a test that expects silence waits before accepting an empty result.
constexpr milliseconds NoReplyWithin{300};

// With both options left empty the fault hits every function and every request. onlyFunction
// narrows it to one function code, and replies to that many requests, after which the module
// answers normally.
Fault Make(FaultKind kind, unsigned value = 0, std::optional<uint8_t> onlyFunction = std::nullopt,
           std::optional<unsigned> replies = std::nullopt)
{
    Fault fault;
    fault.kind = kind;
    fault.value = value;
    fault.onlyFunction = onlyFunction;
    fault.replies = replies;
    return fault;
}

// Drops dropLast bytes, then XORs the new last byte with flipLast, so dropLast must be below the
// size. For example, (1, 0) cuts the final CRC byte, and (0, 0x01) flips the low bit of the last
// CRC byte.
Bytes Spoilt(Bytes reply, std::size_t dropLast, uint8_t flipLast)
{
    reply.resize(reply.size() - dropLast);
    reply.back() ^= flipLast;
    return reply;
}

// An empty onTheWire means the host must receive nothing.
struct FaultCase {
    const char* name;
    Fault fault;
    Bytes onTheWire;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class SimulatorFault : public HostLineFixture, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SimulatorFault, ShowsOnTheWire)
{
    sim.SetFault(GetParam().fault);
    // Silent cases wait only NoReplyWithin, and the others wait the host line's usual reply
    // window.
    const milliseconds within = GetParam().onTheWire.empty() ? NoReplyWithin : HostLine::ReplyWithin;
    EXPECT_EQ(host->Exchange(ReadMeasurement, within), GetParam().onTheWire);
}

// Exception 4 answers with the function code plus 0x80 and code 4. A silence narrowed to writes
// leaves the read answered. The byte-count cases cut the data to 4 bytes, send none, or pad it
// with two zero bytes up to 22.
INSTANTIATE_TEST_SUITE_P(
    Modes, SimulatorFault,
    ::testing::Values(
        FaultCase{"Silent", Make(FaultKind::Silent), {}},
        FaultCase{"ShortReply", Make(FaultKind::ShortReply), Spoilt(MeasurementReply, 1, 0x00)},
        FaultCase{"BadCrc", Make(FaultKind::BadCrc), Spoilt(MeasurementReply, 0, 0x01)},
        FaultCase{"Exception", Make(FaultKind::Exception, 4), {0xF8, 0x84, 0x04, 0x92, 0xF2}},
        FaultCase{"Noise", Make(FaultKind::Noise, 3),
                  [] {
                      // Noise 3 puts three zero bytes in front of an unchanged reply.
                      Bytes b{0x00, 0x00, 0x00};
                      b.insert(b.end(), MeasurementReply.begin(), MeasurementReply.end());
                      return b;
                  }()},
        FaultCase{"OtherFunctionOnly", Make(FaultKind::Silent, 0, modbus::FnWriteMultiple), MeasurementReply},
        FaultCase{"WrongFunction", Make(FaultKind::WrongFunction, 0x03),
                  {0xF8, 0x03, 0x14, 0x08, 0xFD, 0x12, 0x34, 0x00, 0x01, 0x30, 0x39, 0x00, 0x00,
                   0xE2, 0x40, 0x00, 0x01, 0x01, 0xF4, 0x00, 0x62, 0x00, 0x00, 0x75, 0x13}},
        FaultCase{"ByteCountCut", Make(FaultKind::WrongByteCount, 4), {0xF8, 0x04, 0x04, 0x08, 0xFD, 0x12, 0x34, 0x0C, 0x6C}},
        FaultCase{"ByteCountZero", Make(FaultKind::WrongByteCount, 0), {0xF8, 0x04, 0x00, 0xF2, 0xF1}},
        FaultCase{"ByteCountPadded", Make(FaultKind::WrongByteCount, 22),
                  {0xF8, 0x04, 0x16, 0x08, 0xFD, 0x12, 0x34, 0x00, 0x01, 0x30, 0x39, 0x00, 0x00, 0xE2,
                   0x40, 0x00, 0x01, 0x01, 0xF4, 0x00, 0x62, 0x00, 0x00, 0x00, 0x00, 0x68, 0x0E}},
        FaultCase{"BadException", Make(FaultKind::BadException, 2), {0xF8, 0x84, 0x02, 0x12, 0xF1}}),
    [](const ::testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.name); });

class SimulatorFaultLimits : public HostLineFixture {};

TEST_F(SimulatorFaultLimits, DelayedReplyComesWhole)
{
    sim.SetFault(Make(FaultKind::Delay, 400));
    const auto start = steady_clock::now();
    ASSERT_TRUE(host->Send(ReadMeasurement));
    // The reply may come in pieces, so what the second Collect gathers is appended before the
    // whole frame is compared.
    Bytes reply = host->Collect(milliseconds(2000), milliseconds(1));
    EXPECT_GE(steady_clock::now() - start, milliseconds(400)) << "first bytes came too early";
    const Bytes rest = host->Collect(milliseconds(200));
    reply.insert(reply.end(), rest.begin(), rest.end());
    EXPECT_EQ(reply, MeasurementReply);
}

TEST_F(SimulatorFaultLimits, RecoversAfterTheGivenNumberOfReplies)
{
    // Silent for two requests, the third is answered, and the request count includes the two
    // unanswered ones.
    sim.SetFault(Make(FaultKind::Silent, 0, std::nullopt, 2));
    EXPECT_TRUE(host->Exchange(ReadMeasurement, NoReplyWithin).empty());
    EXPECT_TRUE(host->Exchange(ReadMeasurement, NoReplyWithin).empty());
    EXPECT_EQ(host->Exchange(ReadMeasurement), MeasurementReply);
    EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 3u);
}

TEST_F(SimulatorFaultLimits, AnswersTheReadButNotTheWrite)
{
    sim.SetFault(Make(FaultKind::Silent, 0, modbus::FnWriteMultiple));
    EXPECT_EQ(host->Exchange(ReadMeasurement), MeasurementReply);
    EXPECT_TRUE(host->Exchange(WriteParameters, NoReplyWithin).empty());
    // Only the reply was lost: the module did write.
    EXPECT_EQ(sim.HoldingRegister(AlarmPowerReg), 1000);
    EXPECT_EQ(host->Exchange(ReadMeasurement), MeasurementReply);
}

TEST_F(SimulatorFaultLimits, ExceptionRefusesTheWrite)
{
    // Limited to one reply: the refused write leaves 2300 W, and the next write is acknowledged
    // and applied.
    sim.SetFault(Make(FaultKind::Exception, 4, std::nullopt, 1));
    EXPECT_EQ(host->Exchange(WriteParameters), (Bytes{0xF8, 0x90, 0x04, 0x9D, 0xF2}));
    EXPECT_EQ(sim.HoldingRegister(AlarmPowerReg), 2300);
    EXPECT_EQ(host->Exchange(WriteParameters).size(), WriteReplyBytes);
    EXPECT_EQ(sim.HoldingRegister(AlarmPowerReg), 1000);
}

TEST_F(SimulatorFaultLimits, ExceptionWithABadCrcRefusesTheWrite)
{
    sim.SetFault(Make(FaultKind::BadException, 4, std::nullopt, 1));
    // This is the plain exception frame with the lowest bit of its last byte flipped, and the
    // write is still refused.
    EXPECT_EQ(host->Exchange(WriteParameters), (Bytes{0xF8, 0x90, 0x04, 0x9D, 0xF3}));
    EXPECT_EQ(sim.HoldingRegister(AlarmPowerReg), 2300);
}

TEST_F(SimulatorFaultLimits, WrongFunctionOrByteCountStillCarriesOutTheWrite)
{
    const Bytes acknowledged{0xF8, 0x10, 0x00, 0x00, 0x00, 0x04, 0xD5, 0xA3};
    // A byte count belongs to register reads only: the write's acknowledgement goes out as it is.
    sim.SetFault(Make(FaultKind::WrongByteCount, 4));
    EXPECT_EQ(host->Exchange(WriteParameters), acknowledged);
    EXPECT_EQ(sim.HoldingRegister(AlarmPowerReg), 1000);

    // Restores 2300 W so the second write can be seen to land.
    sim.SetHoldingRegister(AlarmPowerReg, 2300);
    sim.SetFault(Make(FaultKind::WrongFunction, 0x46));
    // The acknowledgement carries 0x46 as its function byte and a different CRC, but the register
    // still changes.
    EXPECT_EQ(host->Exchange(WriteParameters), (Bytes{0xF8, 0x46, 0x00, 0x00, 0x00, 0x04, 0x9D, 0xAF}));
    EXPECT_EQ(sim.HoldingRegister(AlarmPowerReg), 1000);
}

TEST_F(SimulatorFaultLimits, ClearedFaultAnswersAgain)
{
    sim.SetFault(Make(FaultKind::Silent));
    EXPECT_TRUE(host->Exchange(ReadMeasurement, NoReplyWithin).empty());
    sim.ClearFault();
    EXPECT_EQ(host->Exchange(ReadMeasurement), MeasurementReply);
}

// Alarm status is input register 9, reply bytes 21 and 22.
struct AlarmCase {
    const char* name;
    // The threshold written before the read; status is the expected register value, 0xFFFF for on
    // and 0 for off.
    uint16_t alarmPowerW;
    AlarmMode mode;
    uint16_t status;
};

void PrintTo(const AlarmCase& c, std::ostream* os) { *os << c.name; }

class SimulatorAlarm : public HostLineFixture, public ::testing::WithParamInterface<AlarmCase> {};

TEST_P(SimulatorAlarm, Register9FollowsPowerAndForcing)
{
    sim.ClearScriptedReadings();  // moving readings around 960 W
    // A 100 W threshold lies below those readings and 2300 W above them. Forced modes ignore it:
    // ForcedOn shows on at 2300 and ForcedOff shows off at 100.
    sim.SetHoldingRegister(AlarmPowerReg, GetParam().alarmPowerW);
    sim.SetAlarmMode(GetParam().mode);
    const Bytes reply = host->Exchange(ReadMeasurement);
    // Checking the length first keeps the indexing below inside the reply.
    ASSERT_EQ(reply.size(), MeasurementReply.size());
    // Byte 21 is the status's high byte and byte 22 its low byte.
    EXPECT_EQ(reply[21] << 8 | reply[22], GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SimulatorAlarm,
    ::testing::Values(AlarmCase{"PowerAboveThreshold", 100, AlarmMode::ByPower, 0xFFFF},
                      AlarmCase{"PowerBelowThreshold", 2300, AlarmMode::ByPower, 0x0000},
                      AlarmCase{"ForcedOn", 2300, AlarmMode::ForcedOn, 0xFFFF},
                      AlarmCase{"ForcedOff", 100, AlarmMode::ForcedOff, 0x0000}),
    [](const ::testing::TestParamInfo<AlarmCase>& param) { return std::string(param.param.name); });

class SimulatorScriptedAlarm : public HostLineFixture {};

TEST_F(SimulatorScriptedAlarm, ForcingOverridesScriptedStatus)
{
    // The scripted readings are kept here, so forcing must change the status alone.
    sim.SetAlarmMode(AlarmMode::ForcedOn);
    const Bytes reply = host->Exchange(ReadMeasurement);
    ASSERT_EQ(reply.size(), MeasurementReply.size());
    // Bytes 3 to 20 hold the nine registers before the status and must match the unforced reply.
    EXPECT_EQ(Bytes(reply.begin() + 3, reply.begin() + 21), Bytes(MeasurementReply.begin() + 3, MeasurementReply.begin() + 21));
    EXPECT_EQ(reply[21] << 8 | reply[22], 0xFFFF);
}
} // namespace
