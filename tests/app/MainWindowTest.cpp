// The main window end to end against the simulated module, headless: buttons, captions,
// gauges, dialogs and message boxes as a user meets them.
#include "app/CMERIDOXVevoziDlg.h"
#include "dialogs/CComSetDlg.h"
#include "dialogs/CDlgParameterSet.h"
#include "dialogs/CDlgParameterSetIn.h"
#include "dialogs/CDlgPassword.h"
#include "display/ValueDisplay.h"
#include "modbus/ModbusProtocol.h"
#include "tests/app/WindowDriver.h"
#include "tests/support/SimulatorFixture.h"
#include "tests/support/FindWidget.h"
#include "tests/support/MessageBoxWatcher.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace {
class MainWindow : public SimulatorFixture {
protected:
    // The options are passed on to the simulator, so a subclass can set up the module and the
    // line.
    explicit MainWindow(SimulatorOptions options = {}) : SimulatorFixture(std::move(options)) {}

    void SetUp() override
    {
        // The simulator starts before the window is shown.
        SimulatorFixture::SetUp();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        // Never leave a worker behind a window that goes away.
        if (window.IsMeasuring() && Button("Exit Measure"))
            Press("Exit Measure");
        // WaitIdle waits until no worker runs; only then does SimulatorFixture tear down.
        EXPECT_TRUE(WaitIdle(window));
        SimulatorFixture::TearDown();
    }

    // Looks a button up by its caption, and gives null when no button shows that caption, as Start
    // Measure while measuring.
    QPushButton* Button(const char* caption) { return ButtonOf(window, caption); }
    void Press(const char* caption) { Button(caption)->click(); }

    QString Shown(Quantity id)
    {
        // Indexes the window's ValueDisplays by the Quantity's value, so the gauges' order among
        // the window's children must follow Quantity's order.
        return window.findChildren<ValueDisplay*>()[static_cast<int>(id)]->shownText();
    }
    ValueDisplay* Display(Quantity id)
    {
        return window.findChildren<ValueDisplay*>()[static_cast<int>(id)];
    }
    std::vector<QString> Texts()
    {
        // The text of each box seen so far, in the order they came.
        std::vector<QString> texts;
        for (const auto& box : boxes.Seen())
            texts.push_back(box.text);
        return texts;
    }
    // The enabled state of Set COM Port, Start/Exit Measure, Clear Energy, Set Parameters,
    // Calibrate, Set Parameter In and Cancel.
    std::vector<bool> ButtonStates()
    {
        std::vector<bool> states;
        for (const char* c : {"Set COM Port", "Start Measure", "Clear Energy", "Set Parameters",
                              "Calibrate", "Set Parameter In", "Cancel"}) {
            // While measuring, no button reads Start Measure, so the second entry is the Exit
            // Measure button's state.
            QPushButton* b = Button(c) ? Button(c) : Button("Exit Measure");
            states.push_back(b->isEnabled());
        }
        return states;
    }

    CMERIDOXVevoziDlg window;
    MessageBoxWatcher boxes;
};

// The window on a bus of two modules, talking to module 7 as `vevozi --address 7` has it.
class MainWindowOnABus : public MainWindow {
protected:
    // One line with two modules on it, at addresses 3 and 7.
    MainWindowOnABus() : MainWindow(SimulatorOptions{"", 9600, false, {3, 7}}) {}

    void SetUp() override
    {
        // The address is set before SetUp shows the window, so the very first title already names
        // it.
        window.TalkToAddress(7);
        MainWindow::SetUp();
    }
};

using States = std::vector<bool>;
// In ButtonStates' order; Locked, every button off, is the state while a command's worker runs.
const States Locked{false, false, false, false, false, false, false};
// Before a port is chosen, only Set COM Port and Cancel are enabled.
const States JustOpened{true, false, false, false, false, false, true};
const States Unlocked{true, true, true, true, true, true, true};

} // namespace

TEST_F(MainWindow, StartsWithOnlySetComPortAndCancel)
{
    // The full title, before any port is chosen.
    EXPECT_EQ(window.windowTitle(), "MERIDOX Vevozi - Havelstone Electronic Technology Co.,Ltd");
    EXPECT_EQ(ButtonStates(), JustOpened);
    // Set Parameter In is hidden as well as disabled.
    EXPECT_FALSE(Button("Set Parameter In")->isVisible());
    // Cancel starts with the focus, so a stray Enter lands on it.
    EXPECT_EQ(window.focusWidget(), Button("Cancel"));
    // Each gauge starts at zero, with its own precision and unit.
    EXPECT_EQ(Shown(Quantity::Voltage), "0.0 V");
    EXPECT_EQ(Shown(Quantity::Energy), "0 Wh");
    EXPECT_EQ(Display(Quantity::Voltage)->accessibleName(), "Voltage");
}

TEST_F(MainWindow, ComDialogOkUnlocksAndCancelChangesNothing)
{
    // WhenModal handles the next CComSetDlg shown: it picks index 6 and then cancels, so the
    // choice must be dropped.
    WhenModal<CComSetDlg>([](CComSetDlg& dialog) {
        dialog.findChild<QComboBox*>()->setCurrentIndex(6);
        ButtonOf(dialog, "Cancel")->click();
    });
    Press("Set COM Port");
    EXPECT_EQ(window.windowTitle(), CMERIDOXVevoziDlg::BaseTitle());
    EXPECT_EQ(ButtonStates(), JustOpened);

    // With COM3 chosen, the title ends with the port and baud rate, and every button unlocks.
    ChoosePort(window, 3);
    EXPECT_TRUE(window.windowTitle().endsWith("Co.,Ltd  COM3, 9600")) << window.windowTitle().toStdString();
    EXPECT_EQ(ButtonStates(), Unlocked);
    EXPECT_FALSE(Button("Set Parameter In")->isVisible());
}

TEST_F(MainWindow, MeasuringShowsReadingsAndExitHandsTheButtonsBack)
{
    // Power goes in tenths of a watt: 12345 shows as 1234 W and, later, 9999 as 999.9 W, so the
    // power gauge drops its decimal at 1000 W and above; energy 9999 shows as Wh, while 123456
    // shows as 123.46 kWh.
    sim.SetScriptedReadings(ScriptedReading(12345, 9999));
    // A forced power alarm shows in red digits and also in the gauge's accessible description and
    // tooltip.
    sim.SetAlarmMode(AlarmMode::ForcedOn);
    ChoosePort(window, Port);
    Press("Start Measure");
    // While measuring, the button reads Exit Measure, and it is the only one enabled.
    ASSERT_NE(Button("Exit Measure"), nullptr);
    EXPECT_EQ(ButtonStates(), (States{false, true, false, false, false, false, false}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(Quantity::Power) == "1234 W"; }, EventLimitMs));
    EXPECT_EQ(Shown(Quantity::Voltage), "230.1 V");
    EXPECT_EQ(Shown(Quantity::Current), "65.536 A");
    EXPECT_EQ(Shown(Quantity::Energy), "9999 Wh");
    EXPECT_EQ(Shown(Quantity::Frequency), "50.0 Hz");
    EXPECT_EQ(Shown(Quantity::PowerFactor), "1.00");
    EXPECT_EQ(Display(Quantity::Power)->digitColor(), QColor(Qt::red));
    const QString alarmWords = "Power alarm on: the power is above the alarm power set under Set Parameters.";
    EXPECT_EQ(Display(Quantity::Power)->accessibleDescription(), "1234 W, " + alarmWords) << "not only red digits";
    EXPECT_TRUE(Display(Quantity::Power)->shownToolTip().startsWith(alarmWords + "\nPower\n"));
    // A gauge without an alarm shows its plain tooltip.
    EXPECT_EQ(Display(Quantity::Voltage)->shownToolTip(), Display(Quantity::Voltage)->toolTip());

    // New readings and the alarm turned off take effect on a later turn, without a restart; the
    // digits return to cyan and the alarm words go.
    sim.SetScriptedReadings(ScriptedReading(9999, 123456));
    sim.SetAlarmMode(AlarmMode::ForcedOff);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(Quantity::Power) == "999.9 W"; }, EventLimitMs));
    EXPECT_EQ(Shown(Quantity::Energy), "123.46 kWh");
    EXPECT_EQ(Display(Quantity::Power)->digitColor(), QColor(0, 255, 255));
    EXPECT_EQ(Display(Quantity::Power)->accessibleDescription(), "999.9 W");
    EXPECT_EQ(Display(Quantity::Power)->shownToolTip(), Display(Quantity::Power)->toolTip());

    Press("Exit Measure");
    ASSERT_TRUE(WaitIdle(window));
    EXPECT_NE(Button("Start Measure"), nullptr);
    EXPECT_EQ(ButtonStates(), Unlocked);
    EXPECT_TRUE(boxes.Seen().empty());
}

TEST_F(MainWindow, ExitDuringAPauseStopsAndAPressWhileStoppingStartsNothing)
{
    sim.SetScriptedReadings(ScriptedReading(100, 1));
    ChoosePort(window, Port);
    Press("Start Measure");
    // The first reading shown: the 500 ms pause has begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(Quantity::Power) == "10.0 W"; }, EventLimitMs));
    const unsigned readsAtExit = sim.RequestCount(modbus::FnReadInput);
    Press("Exit Measure");          // Stopping
    // IsMeasuring is already false on the press, before the worker has ended.
    EXPECT_FALSE(window.IsMeasuring());
    Press("Exit Measure");          // must not start a second worker
    EXPECT_FALSE(window.IsMeasuring());
    ASSERT_TRUE(WaitIdle(window));
    // The worker has ended: any read it began was answered, and counted, before that.
    EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), readsAtExit) << "no read after Exit";
    EXPECT_EQ(Button("Start Measure")->text(), "Start Measure");
    EXPECT_EQ(ButtonStates(), Unlocked);
}

TEST_F(MainWindow, NothingEndsTheWindowWhileAWorkerRuns)
{
    sim.SetScriptedReadings(ScriptedReading(100, 1));
    ChoosePort(window, Port);
    Press("Start Measure");
    // Reject, Escape, Return and close, the usual ways a dialog ends: while a worker runs, none of
    // them may end the window.
    window.reject();
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::keyClick(&window, Qt::Key_Return);
    window.close();
    QCoreApplication::processEvents();   // whatever these posted has been handled
    EXPECT_TRUE(window.isVisible());
    Press("Exit Measure");
    ASSERT_TRUE(WaitIdle(window));
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(window.isVisible()) << "the window ends only through Cancel";
    Press("Cancel");
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindow, SilentModuleIsReopenedTwiceThenFailedToRead)
{
    // A module that never answers any request.
    sim.SetFault(Fault{FaultKind::Silent, 0, std::nullopt, std::nullopt});
    ChoosePort(window, Port);
    Press("Start Measure");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.Seen().empty(); }, EventLimitMs));
    ASSERT_TRUE(WaitIdle(window));
    EXPECT_EQ(Texts(), std::vector<QString>{"Failed to read!"});
    // The box has the application's name as its title and no icon.
    EXPECT_EQ(boxes.Seen()[0].title, QCoreApplication::applicationName());
    EXPECT_EQ(boxes.Seen()[0].icon, QMessageBox::NoIcon);
    // Three reads: the first one, and one after each of the two reopens, before the one box.
    EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 3u);
    EXPECT_EQ(ButtonStates(), Unlocked);
    EXPECT_EQ(Button("Start Measure")->text(), "Start Measure");
}

TEST_F(MainWindow, MissingDeviceSaysFailedToOpenOnce)
{
    ::setenv(ComPortEnvironmentName(9).c_str(), "/dev/does-not-exist-vevozi", 1);
    // Port 9 is pointed, through its environment variable, at a path that does not exist.
    ChoosePort(window, 9);
    Press("Start Measure");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.Seen().empty(); }, EventLimitMs));
    ASSERT_TRUE(WaitIdle(window));
    QCoreApplication::processEvents();   // a second box would have been posted by now
    // Exactly one box, for the one failed open.
    EXPECT_EQ(Texts(), std::vector<QString>{"Failed to open COM-Port!"});
    EXPECT_EQ(ButtonStates(), Unlocked);
    ::unsetenv(ComPortEnvironmentName(9).c_str());
}

TEST_F(MainWindow, SetParametersWritesTheEditedAddress)
{
    ChoosePort(window, Port);
    WhenModal<CDlgParameterSet>([](CDlgParameterSet& dialog) {
        FindWidget<QLineEdit>(dialog, "Address:")->setText("42");
        ButtonOf(dialog, "OK")->click();
    });
    Press("Set Parameters");
    // While the worker writes the confirmed values, every button is locked.
    EXPECT_EQ(ButtonStates(), Locked);
    ASSERT_TRUE(WaitIdle(window));
    EXPECT_EQ(Texts(), std::vector<QString>{"Set the parameters successfully!"});
    EXPECT_EQ(sim.HoldingRegister(2), 42);
    EXPECT_EQ(ButtonStates(), Unlocked);

    WhenModal<CDlgParameterSet>([](CDlgParameterSet& dialog) {
        FindWidget<QLineEdit>(dialog, "Address:")->setText("7");
        ButtonOf(dialog, "Cancel")->click();
    });
    Press("Set Parameters");
    ASSERT_TRUE(WaitIdle(window));
    EXPECT_EQ(sim.HoldingRegister(2), 42) << "Cancel writes nothing";
    // Still a single write: the run that was cancelled wrote nothing.
    EXPECT_EQ(sim.RequestCount(modbus::FnWriteMultiple), 1u);
    EXPECT_EQ(boxes.Seen().size(), 1u);

    // A module that answers the read but not the write.
    sim.SetFault(Fault{FaultKind::Silent, 0, modbus::FnWriteMultiple, std::nullopt});
    // OK with the values as read from the module; the write then goes unanswered.
    WhenModal<CDlgParameterSet>([](CDlgParameterSet& dialog) { ButtonOf(dialog, "OK")->click(); });
    Press("Set Parameters");
    ASSERT_TRUE(WaitIdle(window));
    EXPECT_EQ(Texts().back(), "Failed to set the parameters!");
    EXPECT_EQ(ButtonStates(), Unlocked);
}

TEST_F(MainWindow, ClearEnergyResetsTheCounterAndTheGauge)
{
    sim.SetScriptedReadings(ScriptedReading(100, 12340));
    ChoosePort(window, Port);
    Press("Start Measure");
    // 12340 Wh shows as 12.34 kWh.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(Quantity::Energy) == "12.34 kWh"; }, EventLimitMs));
    Press("Exit Measure");
    ASSERT_TRUE(WaitIdle(window));
    // With the scripted readings off, the reset shows in the module's own counter, set here to
    // 12340 Wh.
    sim.ClearScriptedReadings();
    sim.SetEnergyWh(12340);
    Press("Clear Energy");
    ASSERT_TRUE(WaitIdle(window));
    EXPECT_EQ(Texts(), std::vector<QString>{"Clear the energy successfully!"});
    EXPECT_LT(sim.EnergyWh(), 10u);
    EXPECT_EQ(Shown(Quantity::Energy), "0.00 Wh") << "units and value reset, precision kept";
}

TEST_F(MainWindow, CalibrateAsksThePasswordAndHoldsTheButtonsThreeSeconds)
{
    ChoosePort(window, Port);
    WhenModal<CDlgPassword>([](CDlgPassword& dialog) {
        // keyClicks types the password into the line edit key by key, as a user would.
        QTest::keyClicks(dialog.findChild<QLineEdit*>(), "QWRT582/4");
        ButtonOf(dialog, "Ok")->click();
    });
    // The override cursor's shape, or BlankCursor when none is set, so that having no cursor can
    // be compared too.
    const auto shape = [] { return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BlankCursor; };
    std::optional<Qt::CursorShape> overTheBox;
    // Takes the cursor at the moment each box appears.
    boxes.OnEachBox([&](QMessageBox&) { overTheBox = shape(); });
    const auto start = std::chrono::steady_clock::now();
    Press("Calibrate");
    EXPECT_EQ(ButtonStates(), Locked);
    EXPECT_EQ(shape(), Qt::BusyCursor) << "a sign of life while the module calibrates";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.Seen().empty(); }, EventLimitMs));
    EXPECT_EQ(overTheBox, Qt::ArrowCursor) << "the box waits for the user: the usual pointer";
    // The box comes no earlier than 3 s after the press, and the buttons stay locked that long.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start).count(), 3000);
    ASSERT_TRUE(WaitIdle(window));
    EXPECT_EQ(Texts(), std::vector<QString>{"The calibration is successful!"});
    EXPECT_EQ(sim.RequestCount(modbus::FnCalibrate), 1u);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the pointer given back";

    // A cancelled password sends no calibrate request.
    WhenModal<CDlgPassword>([](CDlgPassword& dialog) { ButtonOf(dialog, "Cancel")->click(); });
    Press("Calibrate");
    EXPECT_EQ(ButtonStates(), Unlocked) << "a cancelled password never locks the buttons";
    EXPECT_EQ(sim.RequestCount(modbus::FnCalibrate), 1u);
}

TEST_F(MainWindow, HiddenSetParameterInWritesRegisters13To21)
{
    ChoosePort(window, Port);
    // Register 0 is kept to check that the write touches only the registers from 13 on.
    const uint16_t reg0 = sim.InternalRegister(0);
    WhenModal<CDlgParameterSetIn>([](CDlgParameterSetIn& dialog) {
        QLineEdit* number = FindWidget<QLineEdit>(dialog, QString::fromUtf8("模块编号:"));
        // Twelve hex digits become three registers of two bytes each, the first byte high: 01 02
        // becomes 0x0102.
        number->setText("010203040506");
        ButtonOf(dialog, "确定")->click();
    });
    Button("Set Parameter In")->click();
    EXPECT_EQ(ButtonStates(), Locked);
    ASSERT_TRUE(WaitIdle(window));
    EXPECT_EQ(Texts(), std::vector<QString>{QString::fromUtf8("写入参数成功!")});
    EXPECT_EQ(sim.InternalRegister(13), 0x0102);
    EXPECT_EQ(sim.InternalRegister(14), 0x0304);
    EXPECT_EQ(sim.InternalRegister(15), 0x0506);
    EXPECT_EQ(sim.InternalRegister(0), reg0);
}

TEST_F(MainWindow, EnterPressesTheFocusedButtonButNeverCancel)
{
    // Gives `target` the focus in the active window and presses Enter there, as a user would.
    const auto enterOn = [&](QWidget* target, Qt::Key key = Qt::Key_Return) {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The focus is given as tabbing would give it and checked before the key, so the press
        // goes where it is meant to.
        target->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), target);
        QTest::keyClick(target, key);
    };
    enterOn(Button("Cancel"));
    EXPECT_TRUE(window.isVisible()) << "a stray Enter at start never ends the program";

    bool comDialogShown = false;
    WhenModal<CComSetDlg>([&](CComSetDlg& dialog) {
        comDialogShown = true;
        dialog.findChild<QComboBox*>()->setCurrentIndex(Port - 1);
        ButtonOf(dialog, "OK")->click();
    });
    enterOn(Button("Set COM Port"));
    EXPECT_TRUE(comDialogShown);
    ASSERT_EQ(ButtonStates(), Unlocked);

    // With every command unlocked, Enter away from a command's button starts nothing.
    const std::vector<QWidget*> elsewhere{Button("Cancel"), Display(Quantity::Power)};
    for (QWidget* place : elsewhere) {
        enterOn(place);
        // Both the main Return key and the keypad's Enter.
        enterOn(place, Qt::Key_Enter);
    }
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.WorkerRunning());
    EXPECT_TRUE(boxes.Seen().empty());
    // Neither a clear nor a read has reached the module.
    EXPECT_EQ(sim.RequestCount(modbus::FnResetEnergy) + sim.RequestCount(modbus::FnReadInput), 0u);

    // Enter on a command's own button runs that command.
    enterOn(Button("Clear Energy"));
    ASSERT_TRUE(WaitIdle(window));
    EXPECT_EQ(Texts(), std::vector<QString>{"Clear the energy successfully!"});

    enterOn(Button("Start Measure"));
    EXPECT_TRUE(window.IsMeasuring());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.RequestCount(modbus::FnReadInput) >= 1; }, EventLimitMs));
    // Enter on Exit Measure stops measuring at once.
    enterOn(Button("Exit Measure"));
    EXPECT_FALSE(window.IsMeasuring());
    ASSERT_TRUE(WaitIdle(window));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainWindowOnABus, MeasuresAndSetsTheParametersOfItsModuleAlone)
{
    // Each module is scripted differently, so the gauges tell which one answered: 7777 Wh and
    // 777.0 W are module 7's.
    sim.At(3).SetScriptedReadings(ScriptedReading(33330, 3333));
    sim.At(7).SetScriptedReadings(ScriptedReading(7770, 7777));
    ChoosePort(window, Port);
    Press("Start Measure");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(Quantity::Energy) == "7777 Wh"; }, EventLimitMs));
    EXPECT_EQ(Shown(Quantity::Power), "777.0 W");
    Press("Exit Measure");
    ASSERT_TRUE(WaitIdle(window));
    EXPECT_TRUE(boxes.Seen().empty());

    // Module 7's alarm power is set apart, so the dialog's first text shows whose registers it
    // read.
    sim.At(7).SetHoldingRegister(AlarmPowerReg, 1234);
    QString alarmShown;
    WhenModal<CDlgParameterSet>([&](CDlgParameterSet& dialog) {
        QLineEdit* alarm = FindWidget<QLineEdit>(dialog, "Alarm Power:");
        alarmShown = alarm->text();
        alarm->setText("1500");
        ButtonOf(dialog, "OK")->click();
    });
    Press("Set Parameters");
    ASSERT_TRUE(WaitIdle(window));
    EXPECT_EQ(Texts(), std::vector<QString>{"Set the parameters successfully!"});
    EXPECT_EQ(alarmShown, "1234") << "the dialog shows module 7's parameters";
    EXPECT_EQ(sim.At(7).HoldingRegister(AlarmPowerReg), 1500);
    // Module 7 keeps its address through the write.
    EXPECT_EQ(sim.At(7).HoldingRegister(AddressReg), 7);
    // Module 3's alarm power keeps its value.
    EXPECT_EQ(sim.At(3).HoldingRegister(AlarmPowerReg), 2300);
    EXPECT_TRUE(sim.At(3).ReceivedRequests().empty()) << "no request of the window reached module 3";
    EXPECT_GE(sim.At(7).RequestCount(modbus::FnReadInput), 1u);
}

TEST_F(MainWindowOnABus, TitleAndAboutBoxNameTheAddress)
{
    // Before a port is chosen the title carries the address alone; after ChoosePort, the port and
    // baud rate stand between the base title and the address.
    EXPECT_EQ(window.windowTitle(), CMERIDOXVevoziDlg::BaseTitle() + "  address 7");
    ChoosePort(window, Port);
    EXPECT_EQ(window.windowTitle(), CMERIDOXVevoziDlg::BaseTitle() + "  COM5, 9600  address 7");
    // The About box is one the watcher sees, and its text names the address.
    window.Tools().ShowAbout();
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_TRUE(boxes.Seen()[0].text.contains("module.\nTalks to the module at address 7 on an RS-485 bus.\n\n"))
        << boxes.Seen()[0].text.toStdString();
}
