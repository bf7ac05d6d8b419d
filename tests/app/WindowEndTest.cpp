// How a worker's end reaches the window when it is not the usual one: a worker that throws is
// caught where it runs (one message, buttons back), and a quit request from outside stops
// measuring, ends whatever dialog is open and ends the window once the worker has ended.
#include "core/Messages.h"
#include "dialogs/CDlgParameterSet.h"
#include "modbus/ModbusProtocol.h"
#include "tests/support/SimulatorFixture.h"
#include "tests/app/WindowDriver.h"
#include "tests/support/MessageBoxWatcher.h"

#include <QLineEdit>

#include <stdexcept>

namespace {
// A window whose gauges fail the first time a worker reaches for them.
class BrokenGaugesWindow : public CMERIDOXVevoziDlg {
public:
    // Every call throws, so the first readout a worker hands to the window ends that worker; the
    // measuring test expects exactly one input read before it.
    void ShowReadouts(const ReadoutUpdates&) override { throw std::runtime_error("the gauges are gone"); }
};

// Each test gets a shown window of type Window with the simulator's port already chosen; TearDown
// leaves measuring and waits for the worker to end before the simulator is torn down, so no worker
// outlives its test.
template <class Window>
class WindowEnd : public SimulatorFixture {
protected:
    void SetUp() override
    {
        SimulatorFixture::SetUp();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ChoosePort(window, Port);
    }
    void TearDown() override
    {
        EndMeasuring();
        EXPECT_TRUE(WaitIdle(window));
        SimulatorFixture::TearDown();
    }
    void EndMeasuring()
    {
        if (window.IsMeasuring())
            ButtonOf(window, "Exit Measure")->click();
    }
    // One flag per caption in this fixed order, so the result compares directly with Unlocked.
    std::vector<bool> ButtonStates()
    {
        std::vector<bool> states;
        for (const char* c : {"Set COM Port", "Start Measure", "Clear Energy", "Set Parameters",
                              "Calibrate", "Set Parameter In", "Cancel"}) {
            // A caption that is not found is looked for as Exit Measure instead, so a slot still
            // yields a button while its caption reads Exit Measure.
            QPushButton* b = ButtonOf(window, c) ? ButtonOf(window, c) : ButtonOf(window, "Exit Measure");
            states.push_back(b->isEnabled());
        }
        return states;
    }

    Window window;
    MessageBoxWatcher boxes;
};

using ThrowingWorker = WindowEnd<BrokenGaugesWindow>;
using QuitRequest = WindowEnd<CMERIDOXVevoziDlg>;
// Seven trues, one for each caption ButtonStates checks: every button enabled again.
const std::vector<bool> Unlocked(7, true);
} // namespace

TEST_F(ThrowingWorker, MeasuringEndsWithOneMessageAndTheButtonsBack)
{
    sim.SetScriptedReadings(ScriptedReading(100, 1));
    ButtonOf(window, "Start Measure")->click();
    // The box is waited for first and the worker only after it, so the size check that follows
    // also shows that no second box came later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.Seen().empty(); }, EventLimitMs));
    ASSERT_TRUE(WaitIdle(window));
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].text, msg::WorkerFailed);
    EXPECT_EQ(boxes.Seen()[0].detailedText, "the gauges are gone");
    EXPECT_EQ(ButtonStates(), Unlocked);
    EXPECT_NE(ButtonOf(window, "Start Measure"), nullptr);
    EXPECT_FALSE(window.IsMeasuring());
    // Exactly one input read: the measuring loop did not go on after the throw.
    EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 1u) << "no read after the failure";
}

TEST_F(ThrowingWorker, ACommandEndsWithOneMessageAndTheButtonsBack)
{
    // ShowReadouts is the only override that throws, so the command's own success box comes first
    // and the failure box after it.
    ButtonOf(window, "Clear Energy")->click();
    ASSERT_TRUE(WaitIdle(window));
    std::vector<QString> texts;
    for (const auto& box : boxes.Seen())
        texts.push_back(box.text);
    EXPECT_EQ(texts, (std::vector<QString>{msg::ClearEnergyOk, msg::WorkerFailed}));
    EXPECT_EQ(ButtonStates(), Unlocked);
}

TEST_F(QuitRequest, WhileMeasuringTheLoopStopsAndTheWindowEnds)
{
    // The module stays silent, so the first read is still waiting for its reply when the quit
    // arrives.
    sim.SetFault(Fault{FaultKind::Silent, 0, std::nullopt, std::nullopt});
    ButtonOf(window, "Start Measure")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.RequestCount(modbus::FnReadInput) == 1; }, EventLimitMs));
    window.EndOnRequest();
    EXPECT_TRUE(window.isVisible()) << "not before the worker has ended";
    ASSERT_TRUE(WaitIdle(window));
    EXPECT_FALSE(window.isVisible());
    // Still one read: no further read was started after the quit.
    EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 1u);
    EXPECT_TRUE(boxes.Seen().empty()) << "a quit tells nobody anything";
}

TEST_F(QuitRequest, WhileADialogIsOpenItEndsAsCancelAndNothingIsWritten)
{
    // Runs once the parameter dialog is up: an address is typed, and the quit comes before the
    // dialog is answered.
    WhenModal<CDlgParameterSet>([&](CDlgParameterSet& dialog) {
        FindWidget<QLineEdit>(dialog, "Address:")->setText("42");
        window.EndOnRequest();
    });
    ButtonOf(window, "Set Parameters")->click();
    ASSERT_TRUE(WaitIdle(window));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(sim.RequestCount(modbus::FnWriteMultiple), 0u);
    // Register 2 still reads 1, not the 42 typed into the dialog.
    EXPECT_EQ(sim.HoldingRegister(2), 1);
    EXPECT_TRUE(boxes.Seen().empty());
}

TEST_F(QuitRequest, WithNoWorkerTheWindowEndsAtOnce)
{
    // No worker is running, so the window is already hidden when the call returns, with no
    // waiting.
    window.EndOnRequest();
    EXPECT_FALSE(window.isVisible());
}
