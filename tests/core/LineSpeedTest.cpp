// 115200 baud from the Port settings to the line: the Modbus master and the measurement loop
// against the module simulated at that speed, and the speed the line was really set to.
#include "core/MeasurementLoop.h"
#include "modbus/CModBusRtu.h"
#include "modbus/MeasurementRecord.h"
#include "tests/core/RecordingView.h"
#include "tests/support/LineWatch.h"
#include "tools/sim/ModuleSimulator.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono;

namespace {
constexpr uint8_t Port = 7;
constexpr uint32_t FastBaud = 115200;

// Raw register values: voltage 2301 shows as 230.1 V on the gauge, as the second test checks.
MeasurementValues Scripted()
{
    MeasurementValues v;
    v.voltage = 2301;
    v.current = 1500;
    v.power = 3450;
    v.energy = 42;
    v.frequency = 500;
    v.powerFactor = 99;
    return v;
}

class LineSpeed115200 : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim.SetScriptedReadings(Scripted());
        ASSERT_TRUE(sim.Start()) << sim.Error();
    }

    ModuleSimulator sim{SimulatorOptions{"", static_cast<int>(FastBaud), true}};
    CModBusRtu master;
};

TEST_F(LineSpeed115200, ModbusMasterReadsAtThatSpeed)
{
    const LineWatch line(sim.SlavePath());
    ASSERT_TRUE(line.Valid());
    const speed_t before = line.Speed();
    // The line must start at a speed other than 115200, or the speed check after the read would
    // prove nothing.
    ASSERT_NE(before, static_cast<speed_t>(B115200));
    ASSERT_TRUE(master.OpenPort(sim.DevicePath(), FastBaud)) << master.Port().LastError();
    EXPECT_EQ(master.Port().BaudRate(), FastBaud);
    MeasurementRecord record{};
    ASSERT_TRUE(master.ReadMeasurement(record).Ok());
    const MeasurementValues read = DecodeMeasurement(record);
    EXPECT_EQ(read.voltage, 2301u);
    EXPECT_EQ(read.power, 3450u);
    EXPECT_EQ(line.Speed(), static_cast<speed_t>(B115200));
    master.Port().Close();
    // Closing the port has to put the line back to the speed it had before the open.
    EXPECT_EQ(line.Speed(), before) << "given back as it was";
}

TEST_F(LineSpeed115200, MeasuringFromThePortSettingsShowsReadings)
{
    const LineWatch line(sim.SlavePath());
    ASSERT_TRUE(line.Valid());
    RecordingView view;
    MeasuringFlag measuring{true};
    auto run = std::async(std::launch::async, [&] {
        return MeasurementLoop(master, LineSettings{PortName{Port, sim.DevicePath()}, FastBaud}, measuring, view).Run();
    });
    // Waits up to five seconds for the first voltage reading, and stops sooner if the loop ends.
    // The speed is read while the port is still open, before the flag is cleared.
    const auto deadline = steady_clock::now() + seconds(5);
    while (view.Gauge(Quantity::Voltage).Calls().empty() && steady_clock::now() < deadline)
        if (run.wait_for(milliseconds(10)) == std::future_status::ready)
            break;
    const speed_t whileMeasuring = line.Speed();
    measuring = false;
    EXPECT_EQ(run.get(), MeasuringEnd::Stopped);
    EXPECT_DOUBLE_EQ(view.Gauge(Quantity::Voltage).Value(), 230.1);
    EXPECT_TRUE(view.Messages().empty());
    EXPECT_EQ(whileMeasuring, static_cast<speed_t>(B115200));
}
} // namespace
