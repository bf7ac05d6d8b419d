// What sits beside the main window, against the simulated module, headless: the menu and its
// shortcuts, the trend, the recording, the bus monitor, the details of failure boxes, the
// About box and the trace file.
#include "app/SessionTools.h"
#include "app/monitor/BusMonitorWindow.h"
#include "app/recording/RecordingControl.h"
#include "app/trend/TrendChart.h"
#include "app/trend/TrendWindow.h"
#include "display/ValueDisplay.h"
#include "modbus/ModbusProtocol.h"
#include "modbus/ExchangeResult.h"
#include "readings/ReadingCsv.h"
#include "tests/support/SimulatorFixture.h"
#include "tests/app/WindowDriver.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/support/QtGtestPrinters.h"
#include "tools/sim/SimulatedModule.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLineEdit>
#include <QMenu>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// Returns the first visible top-level widget whose title matches exactly; a hidden window with the
// same title does not count, and nullptr means none is showing.
QWidget* TopLevel(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    }
    return nullptr;
}

// Binary mode keeps the bytes as written, so comparisons see the file's exact line endings.
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The window is held by pointer so that TearDown can leave measuring, wait for the worker and
// destroy the window, all before the simulator is torn down.
class WindowTools : public SimulatorFixture {
protected:
    void SetUp() override
    {
        SimulatorFixture::SetUp();
        window = std::make_unique<CMERIDOXVevoziDlg>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        if (window->IsMeasuring())
            ButtonOf(*window, "Exit Measure")->click();
        EXPECT_TRUE(WaitIdle(*window));
        window.reset();
        SimulatorFixture::TearDown();
    }
    SessionTools& Tools() { return window->Tools(); }
    // Answered and failed reads both count toward reads, so a scripted failure still lets the wait
    // end; measuring is then left and the worker waited for.
    void Measure(unsigned reads)
    {
        ChoosePort(*window, Port);
        ButtonOf(*window, "Start Measure")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Tools().Store().Answered() + Tools().Store().Failed() >= reads; },
                                    15000));
        ButtonOf(*window, "Exit Measure")->click();
        ASSERT_TRUE(WaitIdle(*window));
    }
    // The recording's file dialog answered with `path`.
    void RecordTo(const std::string& path)
    {
        const QString wanted = QString::fromStdString(path);
        // Registered before the shortcut, since the shortcut opens the dialog modally and the test
        // only acts on it through this callback.
        WhenModal<QFileDialog>([wanted](QFileDialog& dialog) {
            // Typed into the name field, as a user would.
            dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(wanted);
            QMetaObject::invokeMethod(&dialog, "accept");
        });
        Shortcut(Qt::Key_R);
    }
    // A shortcut as the user types it into the main window, which is the active one then.
    void Shortcut(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), key, modifiers);
    }
    // Index 1 is the recording action, second in the menu order the first test checks: Trend,
    // Record, Bus Monitor, About.
    QString RecordActionText() { return Tools().Actions()[1]->text(); }

    std::unique_ptr<CMERIDOXVevoziDlg> window;
    MessageBoxWatcher boxes;
};
} // namespace

TEST_F(WindowTools, TheMenuOffersEveryToolAndTheShortcutsOpenThem)
{
    QMenu* menu = window->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    // Each entry is its text and shortcut joined by a space, as in "Trend… Ctrl+T", so both are
    // checked in one comparison.
    for (QAction* action : menu->actions())
        texts << action->text() + " " + action->shortcut().toString();
    EXPECT_EQ(texts, (QStringList{"Trend… Ctrl+T", "Record to CSV… Ctrl+R", "Bus Monitor… Ctrl+B",
                                  "About vevozi… F1"}));

    // A right click on a gauge reaches the window's menu.
    QWidget* gauge = window->findChildren<ValueDisplay*>()[2];
    // A context-menu event sent straight to the third gauge, as a right click at (5, 5) inside it
    // would produce.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), gauge->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(gauge, &click);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    menu->hide();
    // The Menu key reaches the focused control (Cancel) as a keyboard context menu request.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(2, 2), window->focusWidget()->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(window->focusWidget(), &key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000)) << "the Menu key";
    menu->hide();

    Shortcut(Qt::Key_T);
    EXPECT_NE(TopLevel("Trend"), nullptr);
    Shortcut(Qt::Key_B);
    EXPECT_NE(TopLevel("Bus Monitor"), nullptr);
    Shortcut(Qt::Key_F1, Qt::NoModifier);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].title, "About vevozi");
    EXPECT_TRUE(boxes.Seen()[0].text.startsWith("vevozi " VEVOZI_VERSION)) << boxes.Seen()[0].text.toStdString();
    EXPECT_TRUE(boxes.Seen()[0].text.contains("Libraries: Qt 6.")) << boxes.Seen()[0].text.toStdString();
    EXPECT_TRUE(boxes.Seen()[0].text.contains("Licence: MIT"));
    EXPECT_FALSE(boxes.Seen()[0].text.contains("address")) << "no bus without --address";

    QString offered;
    // The dialog is only read for the file name it proposes and then cancelled, which must leave
    // recording off.
    WhenModal<QFileDialog>([&](QFileDialog& dialog) {
        offered = QFileInfo(dialog.selectedFiles().value(0)).fileName();
        dialog.reject();
    });
    Shortcut(Qt::Key_R);
    // The name must be vevozi-, the date, T, then hours, minutes and seconds joined by hyphens,
    // then .csv.
    EXPECT_TRUE(QRegularExpression("^vevozi-\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.csv$").match(offered).hasMatch())
        << "a file of its own for each recording, named by the date and time: " << offered.toStdString();
    EXPECT_EQ(RecordActionText(), "Record to CSV…") << "cancelled: not recording";
    EXPECT_FALSE(Tools().Actions()[1]->isChecked());

    // Every gauge's tooltip must point the user at the right-click menu.
    for (ValueDisplay* display : window->findChildren<ValueDisplay*>())
        EXPECT_TRUE(display->toolTip().contains("Right-click the window")) << display->toolTip().toStdString();
}

TEST_F(WindowTools, TheTrendHoldsTheReadingsTheModuleSentWithAGapForAFailedRead)
{
    sim.SetScriptedReadings(ScriptedReading(12345, 9999));
    // The trend is opened before measuring starts so it holds the first reads too.
    Shortcut(Qt::Key_T);
    auto* trend = Tools().Trend();
    ASSERT_NE(trend, nullptr);
    ChoosePort(*window, Port);
    ButtonOf(*window, "Start Measure")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Tools().Store().Answered() >= 1; }, 5000));
    EXPECT_TRUE(trend->StatusText().endsWith("state: measuring")) << trend->StatusText().toStdString();
    // Set only after the first answered read, so a good read comes before the bad one; the shape
    // check below expects good reads after it as well.
    sim.SetFault(Fault{FaultKind::BadCrc, 0, std::nullopt, 1u});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Tools().Store().Answered() >= 2 && Tools().Store().Failed() >= 1; },
                                10000));
    ButtonOf(*window, "Exit Measure")->click();
    ASSERT_TRUE(WaitIdle(*window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return trend->StatusText().endsWith("state: stopped"); }, 2000));
    // Redraw brings the shown curve up to date with the store before it is read.
    trend->Redraw();

    const Curve& volts = trend->Chart(Quantity::Voltage).Shown();
    std::string shape;
    for (const CurvePoint& p : volts)
        shape += IsGap(p) ? "|" : p.value == 230.1 ? "v" : "?";
    EXPECT_NE(shape.find("v|v"), std::string::npos) << shape;
    EXPECT_EQ(shape.find('?'), std::string::npos) << "never a zero, never anything the module did not send";
    for (const CurvePoint& p : trend->Chart(Quantity::Power).Shown())
        EXPECT_TRUE(IsGap(p) || p.value == 1234.5);
    // The status must begin with the store's own answered count and exactly one failure.
    EXPECT_TRUE(trend->StatusText().startsWith(QString("Reads answered: %1    failed: 1    last good read: ")
                                                   .arg(Tools().Store().Answered())))
        << trend->StatusText().toStdString();
}

TEST_F(WindowTools, TheTrendSaysMeasuringStoppedOnceItGaveUpAlreadyBehindItsBox)
{
    Shortcut(Qt::Key_T);
    TrendWindow* trend = Tools().Trend();
    sim.SetFault(Fault{FaultKind::Silent, 0, std::nullopt, std::nullopt});
    QString behindTheBox;
    // Runs while the failure box is up, so behindTheBox holds what the trend showed before the box
    // could be answered.
    boxes.OnEachBox([&](QMessageBox&) { behindTheBox = trend->StatusText(); });
    ChoosePort(*window, Port);
    ButtonOf(*window, "Start Measure")->click();
    // Measuring is seen first, so the stopped state read later is a change the failure caused.
    ASSERT_TRUE(QTest::qWaitFor([&] { return trend->StatusText().endsWith("state: measuring"); }, 2000));
    ASSERT_TRUE(WaitIdle(*window));
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].text, "Failed to read!");
    EXPECT_TRUE(behindTheBox.endsWith("state: stopped: Failed to read!")) << behindTheBox.toStdString();
    EXPECT_TRUE(trend->StatusText().endsWith("state: stopped: Failed to read!")) << trend->StatusText().toStdString();
    // The store ends with one Break, right after the Failed sample of the read that gave up.
    EXPECT_EQ(Tools().Store().At(Tools().Store().Size() - 1).kind, TrendSample::Kind::Break) << "one break";
    EXPECT_EQ(Tools().Store().At(Tools().Store().Size() - 2).kind, TrendSample::Kind::Failed);
}

TEST_F(WindowTools, ARecordingHoldsWhatTheReadersFormatterMakesForTheSameReadings)
{
    // Named with the process id so concurrent runs do not share a file, and removed first so no
    // older content gets compared.
    const fs::path file = fs::temp_directory_path() / ("vevozi-window-" + std::to_string(::getpid()) + ".csv");
    fs::remove(file);
    sim.SetScriptedReadings(ScriptedReading(12345, 9999));
    sim.SetFault(Fault{FaultKind::Silent, 0, std::nullopt, 1u});
    Shortcut(Qt::Key_T);
    RecordTo(file.string());
    ASSERT_TRUE(Tools().Recording().Recording());
    const QString name = QString::fromStdString(file.filename().string());
    EXPECT_EQ(RecordActionText(), "Recording to " + name);
    EXPECT_TRUE(Tools().Actions()[1]->isChecked());
    // Before any read the status already names the file, with 0 rows.
    EXPECT_TRUE(Tools().Trend()->StatusText().endsWith("recording to " + name + ", 0 rows"))
        << Tools().Trend()->StatusText().toStdString();
    Measure(3);
    Tools().Trend()->Redraw();
    // One row per answered or failed sample; samples of any other kind add none, as the expected
    // file built below also assumes.
    EXPECT_TRUE(Tools().Trend()->StatusText().endsWith(
        QString("recording to %1, %2 rows").arg(name).arg(Tools().Store().Answered() + Tools().Store().Failed())))
        << Tools().Trend()->StatusText().toStdString();
    // A second Ctrl+R stops the recording, and the status no longer names a file.
    Shortcut(Qt::Key_R);
    EXPECT_EQ(RecordActionText(), "Record to CSV…");
    EXPECT_FALSE(Tools().Actions()[1]->isChecked());
    EXPECT_TRUE(Tools().Trend()->StatusText().endsWith("state: stopped")) << "no recording named";

    // The expected file is rebuilt from the store with the reader's formatter; failed samples are
    // written as a read with no reply, matching the silent fault set above.
    std::string expected = ReadingCsvHeader();
    const TrendStore& store = Tools().Store();
    for (std::size_t i = 0; i < store.Size(); ++i) {
        const TrendSample& s = store.At(i);
        if (s.kind == TrendSample::Kind::Answered)
            expected += FormatReadingCsv(Reading::Answered(s.time, s.values));
        else if (s.kind == TrendSample::Kind::Failed)
            expected += FormatReadingCsv(Reading::Failed(s.time, ExchangeResult::Failed(ExchangeError::NoReply)));
    }
    EXPECT_EQ(Slurp(file), expected);
    EXPECT_EQ(store.Failed(), 1u);
    // Any box shown here is a failure, reported with its text and details.
    for (const auto& box : boxes.Seen())
        ADD_FAILURE() << box.text.toStdString() << " / " << box.detailedText.toStdString();
    fs::remove(file);
}

TEST_F(WindowTools, RecordingIntoAFullDiskStopsWithTheReason)
{
    // Every write to /dev/full fails for lack of space, so the recording starts, must stop on its
    // first write and give the reason.
    RecordTo("/dev/full");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.Seen().empty(); }, 5000));
    // The box names the file by its file name, "full", while the details carry the whole path.
    EXPECT_EQ(boxes.Seen()[0].text, "Recording to full stopped: No space left on device.");
    EXPECT_TRUE(boxes.Seen()[0].detailedText.contains("/dev/full"));
    EXPECT_FALSE(Tools().Recording().Recording());
    EXPECT_EQ(RecordActionText(), "Record to CSV…");
}

TEST_F(WindowTools, TheMonitorsRowsAreTheModulesFramesByteForByte)
{
    const MeasurementValues values = ScriptedReading(12345, 9999);
    sim.SetScriptedReadings(values);
    sim.SetAlarmMode(AlarmMode::ForcedOn);
    Shortcut(Qt::Key_B);
    BusMonitorWindow* monitor = Tools().Monitor();
    ASSERT_NE(monitor, nullptr);
    Measure(2);
    ButtonOf(*window, "Clear Energy")->click();
    ASSERT_TRUE(WaitIdle(*window));
    // Two rows per request, TX then RX, so the wait ends only once every exchange, the Clear
    // Energy one included, is in the monitor.
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->RowCount() == 2 * static_cast<int>(sim.ReceivedRequests().size()); },
                                5000));

    // A fresh module with the same script and alarm mode answers each recorded request, giving the
    // reply each RX row must show.
    SimulatedModule module(SimulatedModule::Clock::now());
    module.SetScriptedReadings(values);
    module.SetAlarmMode(AlarmMode::ForcedOn);
    const std::vector<Frame> requests = sim.ReceivedRequests();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const QStringList tx = monitor->RowText(static_cast<int>(2 * i)).split(' ');
        const QStringList rx = monitor->RowText(static_cast<int>(2 * i + 1)).split(' ');
        const Frame reply = module.Answer(requests[i], SimulatedModule::Clock::now());
        // The first word of each row is left out; the rest must be the direction and the frame's
        // hex, with " (ok)" after replies.
        EXPECT_EQ(tx.mid(1).join(' ').toStdString(), "TX " + FrameHex(requests[i]));
        EXPECT_EQ(rx.mid(1).join(' ').toStdString(), "RX " + FrameHex(reply) + " (ok)");
    }
    EXPECT_EQ(requests.back()[1], modbus::FnResetEnergy) << "every command's frames, not only measuring's";
}

TEST_F(WindowTools, FailureBoxesCarryTheirCause)
{
    ::setenv(ComPortEnvironmentName(9).c_str(), "/dev/does-not-exist-vevozi", 1);
    // Port 9 is pointed at a device that does not exist, so starting to measure fails to open the
    // port and shows the first box.
    ChoosePort(*window, 9);
    ButtonOf(*window, "Start Measure")->click();
    ASSERT_TRUE(WaitIdle(*window));
    // The module answers the next request with exception code 4, which the second box's details
    // must quote.
    sim.SetFault(Fault{FaultKind::Exception, 4, std::nullopt, std::nullopt});
    ChoosePort(*window, Port);
    ButtonOf(*window, "Clear Energy")->click();
    ASSERT_TRUE(WaitIdle(*window));
    ::unsetenv(ComPortEnvironmentName(9).c_str());

    ASSERT_EQ(boxes.Seen().size(), 2u);
    EXPECT_EQ(boxes.Seen()[0].text, "Failed to open COM-Port!");
    EXPECT_TRUE(boxes.Seen()[0].detailedText.startsWith("COM9 (/dev/does-not-exist-vevozi): "));
    EXPECT_TRUE(boxes.Seen()[0].detailedText.contains("\nhint: plug in the adapter"));
    EXPECT_EQ(boxes.Seen()[1].text, "Failed to clear the energy!");
    EXPECT_EQ(boxes.Seen()[1].detailedText.toStdString(),
              "COM5 (" + sim.DevicePath() + "): module exception code 4");
}

// The trace path comes from VEVOZI_TRACE, set before the window exists; the file is seeded with
// one line to show that tracing appends rather than overwrites.
TEST(TraceFile, EveryFrameIsAppendedAsTheReadersTraceLine)
{
    const fs::path file = fs::temp_directory_path() / ("vevozi-trace-" + std::to_string(::getpid()) + ".txt");
    { std::ofstream(file) << "earlier line\n"; }
    ::setenv("VEVOZI_TRACE", file.c_str(), 1);
    ModuleSimulator sim;
    ASSERT_TRUE(sim.Start());
    ::setenv(ComPortEnvironmentName(6).c_str(), sim.DevicePath().c_str(), 1);
    {
        // The window lives only in this block, so it is destroyed before the trace file is read.
        CMERIDOXVevoziDlg window;
        window.show();
        MessageBoxWatcher boxes;
        ChoosePort(window, 6);
        ButtonOf(window, "Clear Energy")->click();
        ASSERT_TRUE(WaitIdle(window));
    }
    ::unsetenv("VEVOZI_TRACE");
    ::unsetenv(ComPortEnvironmentName(6).c_str());
    std::istringstream lines(Slurp(file));
    std::vector<std::string> got;
    // A line with no space is kept whole, since npos + 1 wraps to 0.
    for (std::string line; std::getline(lines, line);)
        got.push_back(line.substr(line.find(' ') + 1));   // without the time
    // Three lines: the seeded one, then one request and one reply for the single Clear Energy
    // exchange.
    ASSERT_EQ(got.size(), 3u);
    // The seeded "earlier line" loses its first word like every other line, leaving "line".
    EXPECT_EQ(got[0], "line") << "appended after what was there";
    EXPECT_EQ(got[1], "TX " + FrameHex(sim.ReceivedRequests()[0]));
    // Only the start and the end of the reply line are checked.
    EXPECT_EQ(got[2].substr(0, 6), "RX F8 ");
    EXPECT_EQ(got[2].substr(got[2].size() - 5), " (ok)");
    fs::remove(file);
}
