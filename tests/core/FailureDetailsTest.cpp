// Every failure box of the flows keeps its text and carries its cause as details: the COM port
// and device, and the status each exchange ended with, one fact a line.
#include "core/CalibrationCommands.h"
#include "core/MeasurementLoop.h"
#include "core/Messages.h"
#include "core/MeterCommands.h"
#include "modbus/ModbusProtocol.h"
#include "tests/core/RecordingView.h"
#include "tests/support/SimulatorFixture.h"

#include <thread>

namespace {
class FailureDetails : public SimulatorFixture {
protected:
    CommandContext Context() { return CommandContext{master, PortSettings{Port, 9600}, view}; }
    std::string Location() { return "COM5 (" + sim.DevicePath() + ")"; }

    CModBusRtu master;
    RecordingView view;
};

struct DetailsCase {
    const char* name;
    Fault fault;
    void (*flow)(const CommandContext&);
    const char* text;
    const char* status;   // after "COMn (device): "
};

Fault Always(FaultKind kind, uint8_t function, unsigned value = 0)
{
    return Fault{kind, value, function, std::nullopt};
}
} // namespace

TEST_F(FailureDetails, EachFailedCommandNamesThePortAndTheStatus)
{
    const std::vector<DetailsCase> cases = {
        {"parameters not read", Always(FaultKind::Silent, modbus::FnReadHolding), &RunSetParameters,
         msg::ReadParametersFailed, "no reply or reply too short"},
        {"parameters not written", Always(FaultKind::Exception, modbus::FnWriteMultiple, 3),
         &RunSetParameters, msg::SetParametersFailed, "module exception code 3"},
        {"energy not cleared", Always(FaultKind::BadCrc, modbus::FnResetEnergy), &RunClearEnergy,
         msg::ClearEnergyFailed, "CRC mismatch"},
        {"calibration refused", Always(FaultKind::Exception, modbus::FnCalibrate, 4), &RunCalibrate,
         msg::CalibrationFailed, "module exception code 4"},
        {"internal block not read", Always(FaultKind::ShortReply, modbus::FnReadInternal),
         &RunSetParameterIn, msg::InternalReadFailed, "no reply or reply too short"},
        {"internal block not written", Always(FaultKind::Exception, modbus::FnWriteInternal, 2),
         &RunSetParameterIn, msg::InternalWriteFailed, "module exception code 2"},
    };
    view.editParameters = [](ParameterValues&) { return true; };
    view.editTexts = [](InternalTexts&) { return true; };
    for (const DetailsCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim.SetFault(c.fault);
        c.flow(Context());
        ASSERT_FALSE(view.Messages().empty());
        EXPECT_EQ(view.Messages().back(), c.text);
        EXPECT_EQ(view.Details().back(), Location() + ": " + c.status);
    }
}

TEST_F(FailureDetails, FailedToReadListsEachTry)
{
    sim.SetFault(Fault{FaultKind::Exception, 4, std::nullopt, std::nullopt});
    MeasuringFlag measuring{true};
    EXPECT_EQ(MeasurementLoop(master, PortSettings{Port, 9600}, measuring, view).Run(),
              MeasuringEnd::GaveUp);
    EXPECT_EQ(view.Messages(), std::vector<std::string>{msg::ReadFailed});
    ASSERT_EQ(view.Endings().size(), 1u);
    EXPECT_EQ(view.Endings()[0].end, MeasuringEnd::GaveUp);
    EXPECT_EQ(view.Endings()[0].messagesBefore, 0u) << "the end is told before the box, which waits for the user";
    EXPECT_EQ(view.Details().back(), Location() +
                                         "\nread 1: module exception code 4"
                                         "\nread 2: module exception code 4"
                                         "\nread 3: module exception code 4");
}

TEST_F(FailureDetails, AnUnpluggedAdapterShowsTheFailedReopenWithItsHint)
{
    sim.SetScriptedReadings(ScriptedReading(100, 1));
    MeasuringFlag measuring{true};
    std::thread unplug([&] {
        while (sim.RequestCount(modbus::FnReadInput) == 0)
            std::this_thread::yield();
        sim.Unplug();
    });
    EXPECT_EQ(MeasurementLoop(master, PortSettings{Port, 9600}, measuring, view).Run(),
              MeasuringEnd::GaveUp);
    unplug.join();
    const std::string details = view.Details().back();
    EXPECT_EQ(details.rfind(Location() + "\nread 1: ", 0), 0u) << details;
    EXPECT_NE(details.find("\nreopen: " + Location() + ": 'OpenCom' failed"), std::string::npos) << details;
    EXPECT_NE(details.find("\nhint: "), std::string::npos) << details;
    EXPECT_NE(details.find("\nread 3: "), std::string::npos) << details;
}
