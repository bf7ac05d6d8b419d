// Several simulated modules on one line, as on an RS-485 bus: each answers at its own address
// with its own values, all of them at once at 0xF8 (their replies collide), none at an address
// that no module has; a fault on one module alone; a module moved by a write of its address.
// Expected CRCs were computed independently.
#include "core/Timing.h"
#include "modbus/CModBusRtu.h"
#include "tests/support/FastTiming.h"
#include "tests/tools/HostLineFixture.h"

#include <mutex>
#include <stdexcept>

using namespace std::chrono;

namespace {
constexpr milliseconds NoReplyWithin{300};

const Bytes ReadAtF8{0xF8, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x64, 0x64};
const Bytes ReadAt3{0x03, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x71, 0xEF};
const Bytes ReadAt5{0x05, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x71, 0x89};
const Bytes ReadAt7{0x07, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x70, 0x6B};
const Bytes ReadAt9{0x09, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x71, 0x45};

// Module 3 measures ScriptedValues(), module 7 ScriptedReading(9160, 700000): 230.1 V,
// 65.536 A, 916.0 W, 700000 Wh, 50.0 Hz, power factor 1.00.
const Bytes DataOf3{0x08, 0xFD, 0x12, 0x34, 0x00, 0x01, 0x30, 0x39, 0x00, 0x00,
                    0xE2, 0x40, 0x00, 0x01, 0x01, 0xF4, 0x00, 0x62, 0x00, 0x00};
const Bytes DataOf7{0x08, 0xFD, 0x00, 0x00, 0x00, 0x01, 0x23, 0xC8, 0x00, 0x00,
                    0xAE, 0x60, 0x00, 0x0A, 0x01, 0xF4, 0x00, 0x64, 0x00, 0x00};

const Bytes ReplyOf3 = Join({{0x03, 0x04, 0x14}, DataOf3, {0x7B, 0xF6}});
const Bytes ReplyOf7 = Join({{0x07, 0x04, 0x14}, DataOf7, {0xEB, 0xFE}});
const Bytes ReplyOf3AtF8 = Join({{0xF8, 0x04, 0x14}, DataOf3, {0x43, 0xF5}});
// ReplyOf3AtF8 and module 7's F8 04 14 ... E1 0E, OR-ed byte for byte: the header comes through
// (both agree), the data and the CRC do not, and the CRC no longer matches.
const Bytes CollisionAtF8{0xF8, 0x04, 0x14, 0x08, 0xFD, 0x12, 0x34, 0x00, 0x01, 0x33, 0xF9, 0x00, 0x00,
                          0xEE, 0x60, 0x00, 0x0B, 0x01, 0xF4, 0x00, 0x66, 0x00, 0x00, 0xE3, 0xFF};

// Set Parameters to module 3: current ratio 1, alarm power 2300 W, the address given, mode 3.
const Bytes MoveTo9{0x03, 0x10, 0x00, 0x00, 0x00, 0x04, 0x08, 0x01, 0x00,
                    0xFC, 0x08, 0x09, 0x00, 0x03, 0x00, 0x03, 0x26};
const Bytes MoveTo7{0x03, 0x10, 0x00, 0x00, 0x00, 0x04, 0x08, 0x01, 0x00,
                    0xFC, 0x08, 0x07, 0x00, 0x03, 0x00, 0x01, 0xCE};
const Bytes WriteAcknowledgedBy3{0x03, 0x10, 0x00, 0x00, 0x00, 0x04, 0xC0, 0x28};
const Bytes IllegalValueFrom3{0x03, 0x90, 0x03, 0xAD, 0xC1};

// What the modules told the user, taken on the simulator's thread.
class Notices {
public:
    void Take(const std::string& notice)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(notice);
    }
    std::vector<std::string> Seen() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> seen_;
};

class TwoModuleBus : public HostLineFixture {
protected:
    // The sink reaches `notices` only once the simulator runs, long after both exist.
    TwoModuleBus()
        : HostLineFixture(SimulatorOptions{"", 9600, false, {3, 7}, [this](const std::string& n) { notices.Take(n); }})
    {
    }

    void SetUp() override
    {
        HostLineFixture::SetUp();
        sim.At(7).SetScriptedReadings(ScriptedReading(9160, 700000));
    }

    Notices notices;
};

TEST_F(TwoModuleBus, EachModuleAnswersAtItsAddressWithItsOwnReadings)
{
    EXPECT_EQ(host->Exchange(ReadAt3), ReplyOf3);
    EXPECT_EQ(host->Exchange(ReadAt7), ReplyOf7);
    EXPECT_EQ(host->Exchange(ReadAt3), ReplyOf3);
    EXPECT_EQ(sim.At(3).RequestCount(modbus::FnReadInput), 2u);
    EXPECT_EQ(sim.At(7).RequestCount(modbus::FnReadInput), 1u);
    EXPECT_EQ(sim.At(7).ReceivedRequests(), std::vector<Frame>{ReadAt7});
}

TEST_F(TwoModuleBus, AtF8BothAnswerAndTheHostGetsTheirRepliesOverlaid)
{
    EXPECT_EQ(host->Exchange(ReadAtF8), CollisionAtF8);
    EXPECT_EQ(sim.At(3).RequestCount(modbus::FnReadInput), 1u);
    EXPECT_EQ(sim.At(7).RequestCount(modbus::FnReadInput), 1u);
}

TEST_F(TwoModuleBus, TheMasterSeesACrcMismatchAtF8AndEachModuleAtItsAddress)
{
    host.reset();
    CModBusRtu master;
    ApplyTiming(master, FastTiming());
    ASSERT_TRUE(master.OpenPort(sim.DevicePath(), 9600)) << master.Port().LastError();
    MeasurementRecord record{};
    EXPECT_EQ(master.ReadMeasurement(record), ExchangeResult::Failed(ExchangeError::CrcMismatch));

    master.SetAddress(3);
    ASSERT_TRUE(master.ReadMeasurement(record).Ok());
    EXPECT_EQ(DecodeMeasurement(record).current, 70196u);
    master.SetAddress(7);
    ASSERT_TRUE(master.ReadMeasurement(record).Ok());
    EXPECT_EQ(DecodeMeasurement(record).power, 9160u);
    master.SetAddress(5);
    EXPECT_EQ(master.ReadMeasurement(record), ExchangeResult::Failed(ExchangeError::NoReply));
}

TEST_F(TwoModuleBus, AnAddressNoModuleHasGetsNoReply)
{
    EXPECT_TRUE(host->Exchange(ReadAt5, NoReplyWithin).empty());
    EXPECT_EQ(sim.At(3).RequestCount(modbus::FnReadInput) + sim.At(7).RequestCount(modbus::FnReadInput), 0u);
    EXPECT_EQ(host->Exchange(ReadAt3), ReplyOf3) << "the line is free again";
}

TEST_F(TwoModuleBus, AFaultOnOneModuleLeavesTheOtherAsItIs)
{
    sim.At(7).SetFault(Fault{FaultKind::Silent, 0, std::nullopt, std::nullopt});
    EXPECT_EQ(host->Exchange(ReadAt3), ReplyOf3);
    EXPECT_TRUE(host->Exchange(ReadAt7, NoReplyWithin).empty());
    // Module 7 hears 0xF8 too but keeps quiet: nothing collides with module 3's reply.
    EXPECT_EQ(host->Exchange(ReadAtF8), ReplyOf3AtF8);
    EXPECT_EQ(sim.At(7).RequestCount(modbus::FnReadInput), 2u);
}

TEST_F(TwoModuleBus, IdenticalEchoesAtF8OverlayToThemselves)
{
    sim.ClearScriptedReadings();
    const Bytes resetAtF8{0xF8, 0x42, 0xC2, 0x41};
    EXPECT_EQ(host->Exchange(resetAtF8), resetAtF8) << "nothing tells the host that two modules answered";
    EXPECT_LT(sim.At(3).EnergyWh(), 10u);
    EXPECT_LT(sim.At(7).EnergyWh(), 10u) << "module 7's counter started at 600 kWh";
}

TEST_F(TwoModuleBus, WritingItsAddressMovesAModule)
{
    EXPECT_EQ(host->Exchange(MoveTo9), WriteAcknowledgedBy3);
    EXPECT_TRUE(host->Exchange(ReadAt3, NoReplyWithin).empty());
    EXPECT_EQ(host->Exchange(ReadAt9), Join({{0x09, 0x04, 0x14}, DataOf3, {0x85, 0x29}}));
    EXPECT_EQ(sim.At(9).HoldingRegister(AddressReg), 9);
    EXPECT_EQ(sim.At(9).RequestCount(modbus::FnWriteMultiple), 1u) << "the same module, its log with it";
    EXPECT_THROW(sim.At(3).RequestCount(modbus::FnReadInput), std::out_of_range);
    EXPECT_EQ(notices.Seen(), std::vector<std::string>{"the module at address 3 moved to address 9"});
}

TEST_F(TwoModuleBus, AnAddressAnotherModuleHasIsRefused)
{
    EXPECT_EQ(host->Exchange(MoveTo7), IllegalValueFrom3);
    EXPECT_EQ(sim.At(3).HoldingRegister(AddressReg), 3);
    EXPECT_EQ(host->Exchange(ReadAt7), ReplyOf7) << "module 7 alone at its address";
    EXPECT_EQ(notices.Seen(), std::vector<std::string>{"the module at address 3 refused address 7, which the module at address 7 "
                                       "has: two modules at one address answer together"});
}

// Eight modules with their own moving readings: each tells itself apart by its energy
// counter, which starts at (address - 1) x 100 kWh, and by its address parameter.
class EightModuleBus : public SimulatorFixture {
protected:
    EightModuleBus() : SimulatorFixture(SimulatorOptions{"", 9600, false, Addresses}) {}
    static inline const std::vector<uint8_t> Addresses{1, 2, 5, 9, 100, 200, 246, 247};
};

TEST_F(EightModuleBus, EachModuleAnswersAtItsAddressWithItsOwnValues)
{
    CModBusRtu master;
    ASSERT_TRUE(master.OpenPort(sim.DevicePath(), 9600)) << master.Port().LastError();
    for (uint8_t address : Addresses) {
        master.SetAddress(address);
        MeasurementRecord record{};
        ASSERT_TRUE(master.ReadMeasurement(record).Ok()) << int{address};
        const uint32_t startWh = (address - 1u) * 100000u;
        const uint32_t energy = DecodeMeasurement(record).energy;
        EXPECT_GE(energy, startWh) << int{address};
        EXPECT_LT(energy, startWh + 100u) << int{address};
        ParameterBlock parameters{};
        ASSERT_TRUE(master.ReadParameters(parameters).Ok()) << int{address};
        EXPECT_EQ(RegisterAt(parameters.data(), AddressReg), address) << "its address parameter";
    }
    for (uint8_t address : Addresses) {
        EXPECT_EQ(sim.At(address).RequestCount(modbus::FnReadInput), 1u) << int{address};
        EXPECT_EQ(sim.At(address).RequestCount(modbus::FnReadHolding), 1u) << int{address};
    }
}

TEST(SimulatorBusOptions, RefuseAnAddressListThatNoBusCanHave)
{
    struct Case {
        std::vector<uint8_t> addresses;
        const char* error;
    };
    const Case cases[] = {{{}, "no module address"},
                          {{3, 0}, "address 0 is not from 1 to 247"},
                          {{248}, "address 248 is not from 1 to 247"},
                          {{3, 7, 3}, "address 3 given twice"}};
    for (const Case& c : cases) {
        ModuleSimulator sim(SimulatorOptions{"", 9600, false, c.addresses});
        EXPECT_FALSE(sim.Start());
        EXPECT_EQ(sim.Error(), c.error);
    }
}
} // namespace
