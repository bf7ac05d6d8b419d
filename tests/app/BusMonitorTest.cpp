// The bus monitor over a frame log filled here, headless: the newest 10,000 frames, taken at
// the next refresh (never one repaint a frame), Pause, Clear and Copy; "Errors only", the
// counts and the selected frame's fields; and a reply's response time against a line paced at
// its baud rate.
#include "app/monitor/BusMonitorWindow.h"
#include "modbus/CModBusRtu.h"
#include "modbus/ExchangeResult.h"
#include "modbus/ModbusProtocol.h"
#include "tests/support/FastTiming.h"
#include "tests/support/FindWidget.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/SimulatorFixture.h"
#include "tools/sim/LineTiming.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Frame n: a request whose two bytes count it.
TracedFrame Numbered(int n)
{
    TracedFrame frame;
    frame.direction = FrameDirection::Sent;
    // The two bytes are n's high and low byte, so frame 10004 is 27 14 in hex; each number gives
    // its own bytes, and so its own row text.
    frame.bytes = {static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n & 0xFF)};
    // Only the wall time is set here: these frames carry no result and no steady-clock end, unlike
    // the ones Exchanged makes.
    frame.wall = std::chrono::system_clock::now();
    return frame;
}

// One frame of an exchange, stamped with both clocks; `result` defaults to ExchangeResult{}, which
// the counts below never take as a failure.
TracedFrame Exchanged(FrameDirection direction, std::vector<uint8_t> bytes, ExchangeResult result = {})
{
    TracedFrame frame;
    frame.direction = direction;
    frame.bytes = std::move(bytes);
    frame.result = result;
    frame.wall = std::chrono::system_clock::now();
    frame.ended = std::chrono::steady_clock::now();
    return frame;
}

// The request the rows and the paced line's time are compared with; LineTime counts all 8 of its
// bytes.
const std::vector<uint8_t> ReadMeasurement{0xF8, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x64, 0x64};

// The hex text FrameHex gives frame n, for finding that frame's row by substring.
std::string HexOf(int n)
{
    return FrameHex(Numbered(n).bytes);
}

class BusMonitor : public ::testing::Test {
protected:
    // The window is shown and exposed before each test, so that size-dependent parts such as the
    // table's scroll bar have a real size.
    void SetUp() override
    {
        monitor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&monitor));
    }
    // Adds frames from to to-1 and calls LogChanged after each one, as a trace would; the window
    // must only note each change and take the frames at its next refresh.
    void Add(int from, int to)
    {
        for (int n = from; n < to; ++n) {
            log.Add(Numbered(n));
            monitor.LogChanged();
        }
    }
    // A row's whole text, where the direction stands between spaces before the bytes' hex.
    std::string Row(int row) const { return monitor.RowText(row).toStdString(); }
    QPushButton* Button(const char* caption) { return FindWidget<QPushButton>(monitor, QString::fromUtf8(caption)); }

    // Declared before `monitor`, which is built on it: the log is made first and destroyed last.
    FrameLog log;
    BusMonitorWindow monitor{log};
};
} // namespace

TEST_F(BusMonitor, KeepsTheNewestTenThousandFramesTakenAtTheNextRefresh)
{
    // 10,005 frames, five more than the table keeps, so frames 0 to 4 must drop out.
    Add(0, 10005);
    EXPECT_EQ(monitor.RowCount(), 0) << "no repaint a frame";
    // Nothing here calls Refresh: the rows must come from the window's own refresh, which qWaitFor
    // lets run by processing events for up to 5 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.RowCount() == 10000; }, 5000));
    // The oldest kept frame, 5, is row 0 and the newest, 10004, is row 9999.
    EXPECT_NE(Row(0).find(" TX " + HexOf(5)), std::string::npos) << Row(0);
    EXPECT_NE(Row(9999).find(" TX " + HexOf(10004)), std::string::npos) << Row(9999);

    // Two more push frames 5 and 6 off the top, and the count stays at 10,000.
    Add(10005, 10007);
    monitor.Refresh();
    EXPECT_EQ(monitor.RowCount(), 10000);
    EXPECT_NE(Row(9999).find(" TX " + HexOf(10006)), std::string::npos) << Row(9999);
}

TEST_F(BusMonitor, PauseHoldsTheRowsClearEmptiesThemCopyTakesTheSelected)
{
    Add(0, 3);
    monitor.Refresh();
    ASSERT_EQ(monitor.RowCount(), 3);

    // While paused, Refresh leaves the rows as they were; frames 3 and 4 wait in the log.
    Button("Pause")->click();
    Add(3, 5);
    monitor.Refresh();
    EXPECT_EQ(monitor.RowCount(), 3) << "paused";
    // No Refresh call follows: the second click alone must bring the waiting frames in.
    Button("Pause")->click();
    EXPECT_EQ(monitor.RowCount(), 5) << "resumed: what came meanwhile at once";

    auto* table = monitor.findChild<QTableView*>();
    // Rows 1 and 3 are selected with row 2 left out: Copy must take only the selected rows, in
    // table order, each ending in a newline.
    table->selectionModel()->select(table->model()->index(1, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->selectionModel()->select(table->model()->index(3, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Button("Copy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), monitor.RowText(1) + "\n" + monitor.RowText(3) + "\n");

    // Clear empties the table and the FrameLog itself: First equals End only for an empty log.
    Button("Clear")->click();
    EXPECT_EQ(monitor.RowCount(), 0);
    EXPECT_EQ(log.First(), log.End()) << "the session's log too";
    // After a Clear, the next frame becomes row 0 again.
    Add(5, 6);
    monitor.Refresh();
    ASSERT_EQ(monitor.RowCount(), 1);
    EXPECT_NE(Row(0).find(" TX " + HexOf(5)), std::string::npos) << Row(0);
}

TEST_F(BusMonitor, FollowsTheNewestFramesUntilScrolledAwayAlsoWhenMadeSmaller)
{
    QScrollBar* bar = monitor.findChild<QTableView*>()->verticalScrollBar();
    // Following means the scroll bar's value stays at its maximum as rows come in.
    const auto atBottom = [bar] { return bar->value() == bar->maximum(); };
    Add(0, 200);
    monitor.Refresh();
    ASSERT_TRUE(atBottom());

    // Halving the height raises the maximum while the value keeps the same top row, so the
    // position alone no longer says the table was following; the window must still follow.
    monitor.resize(monitor.width(), monitor.height() / 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !atBottom(); }, 5000)) << "a smaller table, the same top row";
    Add(200, 202);
    monitor.Refresh();
    EXPECT_TRUE(atBottom()) << "made smaller, it keeps following";

    // Scrolling to the top ends the following: new rows leave the value at 0.
    bar->setValue(0);
    Add(202, 204);
    monitor.Refresh();
    EXPECT_EQ(bar->value(), 0) << "scrolled away, it stays";
    // Back at the maximum, the following resumes.
    bar->setValue(bar->maximum());
    Add(204, 206);
    monitor.Refresh();
    EXPECT_TRUE(atBottom()) << "back at the bottom, it follows again";
}

TEST_F(BusMonitor, ErrorsOnlyShowsTheFailedExchangesAndTheCountsSayWhatFailed)
{
    // Four exchanges: good, no reply, good, exception 2, each a request row and then a reply row,
    // eight rows in all.
    for (const auto& [reply, status] : std::vector<std::pair<std::vector<uint8_t>, ExchangeResult>>{
             {{0xF8, 0x42, 0x8E, 0x33}, ExchangeResult{}},
             {{}, ExchangeResult::Failed(ExchangeError::NoReply)},
             {{0xF8, 0x42, 0x8E, 0x33}, ExchangeResult{}},
             {{0xF8, 0x84, 0x02, 0xC2, 0xC1}, ExchangeResult::ModuleException(2)}}) {
        log.Add(Exchanged(FrameDirection::Sent, ReadMeasurement));
        monitor.Refresh();   // a reply may come after the table took its request
        log.Add(Exchanged(FrameDirection::Received, reply, status));
    }
    monitor.Refresh();
    ASSERT_EQ(monitor.RowCount(), 8);
    // Four exchanges and two failures, each kind of failure listed with its count.
    EXPECT_EQ(monitor.CountsText(), "Exchanges: 4    failed: 2 (exception 2 1, no reply 1)");
    EXPECT_FALSE(monitor.CellText(1, BusMonitorWindow::ResponseColumn).isEmpty()) << "a reply's response time";
    EXPECT_TRUE(monitor.CellText(0, BusMonitorWindow::ResponseColumn).isEmpty()) << "none for a request";

    // Errors only keeps each failed exchange as its request and reply: rows 0 and 1 the no-reply
    // exchange, rows 2 and 3 the exception.
    FindWidget<QCheckBox>(monitor, QStringLiteral("Errors only"))->setChecked(true);
    ASSERT_EQ(monitor.RowCount(), 4) << "the failed exchanges' requests and replies";
    EXPECT_EQ(monitor.CellText(0, BusMonitorWindow::DirectionColumn), "TX");
    EXPECT_EQ(monitor.CellText(1, BusMonitorWindow::OutcomeColumn), "no reply");
    EXPECT_EQ(monitor.CellText(3, BusMonitorWindow::OutcomeColumn), "exception 2");

    auto* table = monitor.findChild<QTableView*>();
    // With the exception reply current, FieldsText breaks its bytes into fields, the CRC among
    // them, checked against the one expected.
    table->setCurrentIndex(table->model()->index(3, 0));
    EXPECT_EQ(monitor.FieldsText(), "address F8\nfunction 84: exception reply to 04\n"
                                    "exception 2: illegal data address\nCRC C2 C1 (wrong: 12 F0 expected)");
    // Row 0 is a request, whose fields give the range of registers it asks for.
    table->setCurrentIndex(table->model()->index(0, 0));
    EXPECT_TRUE(monitor.FieldsText().contains("registers 0 to 9 (10)")) << monitor.FieldsText().toStdString();

    // Numbered frames are requests without a reply: Errors only adds no rows for them, but the
    // full table does, 8 + 2 = 10.
    Add(0, 2);
    monitor.Refresh();
    EXPECT_EQ(monitor.RowCount(), 4) << "requests without a failed reply stay out";
    FindWidget<QCheckBox>(monitor, QStringLiteral("Errors only"))->setChecked(false);
    EXPECT_EQ(monitor.RowCount(), 10);
    // Clear resets the counts too, which then carry no breakdown.
    monitor.Clear();
    EXPECT_EQ(monitor.CountsText(), "Exchanges: 0    failed: 0");
}

namespace {
// At 1200 baud the request's 8 bytes and the reply's 25 take 275 ms on the line, which no busy
// machine shortens; the simulated module takes that long too.
constexpr int SlowBaud = 1200;

class PacedLine : public SimulatorFixture {
protected:
    // The simulated module at SlowBaud, so its reply takes the line time the test compares with.
    PacedLine() : SimulatorFixture(SimulatorOptions{"", SlowBaud, true}) {}
};
} // namespace

TEST_F(PacedLine, AReplysResponseTimeRunsFromTheRequestsWriteToItsLastByte)
{
    FrameLog log;
    BusMonitorWindow monitor(log);
    // Every frame the master sends or receives goes through the trace into the log the monitor
    // reads.
    FrameTrace trace([&log](const TracedFrame& frame) { log.Add(frame); });
    CModBusRtu master;
    master.SetTrace(&trace);
    ASSERT_TRUE(master.OpenPort(sim.DevicePath(), SlowBaud)) << master.Port().LastError();
    MeasurementRecord record{};
    // One real exchange, so two rows: the request and its reply.
    ASSERT_TRUE(master.ReadMeasurement(record).Ok());
    monitor.Refresh();
    ASSERT_EQ(monitor.RowCount(), 2);
    // The expected line time: the request's bytes plus the reply's length for the measurement
    // registers, at SlowBaud, as LineTime counts it.
    const double wireMs = std::chrono::duration<double, std::milli>(
        LineTime(ReadMeasurement.size() + modbus::ReadReplyLength(modbus::MeasurementRegisterCount), SlowBaud)).count();
    // Row 1 is the reply, and its response-time text is read as milliseconds.
    const double responseMs = monitor.CellText(1, BusMonitorWindow::ResponseColumn).toDouble();
    // The request's end is taken as its write returns, which on a loaded machine may be a little
    // after the module took it: a margin far below the reply's 208 ms on the line, which a time
    // to its first byte would fall short by.
    constexpr double WriteStampMs = 20;
    EXPECT_GE(responseMs, wireMs - WriteStampMs) << "to the reply's last byte, not its first";
    // The upper bound leaves room for the threads' wake-ups around the write and the read.
    EXPECT_LT(responseMs, wireMs + 200) << "the line's time and the wake-ups around it";
}

TEST_F(BusMonitor, FramesTheLogLetGoWhilePausedLeaveAHoleThatPairsNothingAcrossIt)
{
    // Five rows are showing when Pause is pressed.
    Add(0, 5);
    monitor.Refresh();
    FindWidget<QPushButton>(monitor, QStringLiteral("Pause"))->click();
    // Twice what the log keeps, every exchange failed: the table takes the newest 10,000.
    for (int n = 0; n < 10000; ++n) {
        log.Add(Exchanged(FrameDirection::Sent, ReadMeasurement));
        log.Add(Exchanged(FrameDirection::Received, {}, ExchangeResult::Failed(ExchangeError::NoReply)));
    }
    // On resume, the log has let go of the five earlier frames and the older half of the new ones;
    // the table must not pair a reply with a request across that hole.
    FindWidget<QPushButton>(monitor, QStringLiteral("Pause"))->click();
    ASSERT_EQ(monitor.RowCount(), 10000);
    // The newest 10,000 frames are 5000 whole exchanges, every one with no reply.
    EXPECT_EQ(monitor.CountsText(), "Exchanges: 5000    failed: 5000 (no reply 5000)");
    FindWidget<QCheckBox>(monitor, QStringLiteral("Errors only"))->setChecked(true);
    // All 10,000 rows stay: each request stands beside its own failed reply.
    EXPECT_EQ(monitor.RowCount(), 10000) << "every request beside its failed reply";
}

// A far end that brings the line's faults one request after the other: noise before a good
// reply, extra bytes after one, and a reply that comes after its own time-out and before the
// next request. The monitor shows every byte that came, each in the row it belongs to, and
// counts what came outside a reply.
TEST(BusMonitorLine, ShowsNoiseExtraBytesAndADiscardedLateReplyInRowsOfTheirOwn)
{
    // A well-formed reply to a read-input request, sent in every case with something different
    // around it or after a delay.
    const Bytes good = GoodReply(modbus::FnReadInput);
    const Bytes noise{0x00, 0x00, 0x00};
    const Bytes extra{0x11, 0x22};
    const Timing timing = FastTiming();
    // After the header's time-out (208 ms), before the late-reply limit (400 ms) ends.
    const std::chrono::milliseconds late = timing.port.readTotalConstant + std::chrono::milliseconds(100);
    // Appends `second` to a copy of `first`.
    const auto joined = [](Bytes first, const Bytes& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    // The answer depends on the request's sequence number: 1 noise and then the reply, 2 the reply
    // and then extra bytes, 3 the reply after `late`, any other the reply alone.
    ScriptedPeer peer([&](uint8_t, unsigned sequence) {
        switch (sequence) {
        case 1: return PeerReply{joined(noise, good)};
        case 2: return PeerReply{joined(good, extra)};
        case 3: return PeerReply{good, late};
        default: return PeerReply{good};
        }
    });
    ASSERT_TRUE(peer.Valid());
    FrameLog log;
    BusMonitorWindow monitor(log);
    FrameTrace trace([&log](const TracedFrame& frame) { log.Add(frame); });
    CModBusRtu master;
    // ApplyTiming sets the master's time-outs from `timing`, the same values `late` is reckoned
    // from.
    ApplyTiming(master, timing);
    master.SetTrace(&trace);
    ASSERT_TRUE(master.OpenPort(peer.DevicePath(), 9600)) << master.Port().LastError();
    // The first read fails on the noise as an unexpected reply, the extra bytes leave the second
    // one ok, the late reply makes the third a no-reply, and the fourth succeeds.
    const ExchangeResult expected[] = {ExchangeResult::Failed(ExchangeError::UnexpectedReply), ExchangeResult{},
                                       ExchangeResult::Failed(ExchangeError::NoReply), ExchangeResult{}};
    for (const ExchangeResult& result : expected) {
        MeasurementRecord record{};
        EXPECT_EQ(master.ReadMeasurement(record).error, result.error);
    }
    // A single refresh takes all four exchanges' frames at once.
    monitor.Refresh();

    struct Row {
        const char* direction;
        std::string bytes;
        const char* outcome;
    };
    const std::string request = FrameHex({0xF8, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x64, 0x64});
    // Each request is followed by what came for it, each in its own row: the noise, the reply, the
    // extra bytes, an empty no-reply row, and the late reply marked discarded.
    const std::vector<Row> rows = {
        {"TX", request, ""},
        {"RX", FrameHex(noise), "noise"},
        {"RX", FrameHex(good), "unexpected reply"},
        {"TX", request, ""},
        {"RX", FrameHex(good), "ok"},
        {"RX", FrameHex(extra), "extra"},
        {"TX", request, ""},
        {"RX", "", "no reply"},
        {"RX", FrameHex(good), "discarded"},
        {"TX", request, ""},
        {"RX", FrameHex(good), "ok"},
    };
    ASSERT_EQ(monitor.RowCount(), static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const int row = static_cast<int>(i);
        EXPECT_EQ(monitor.CellText(row, BusMonitorWindow::DirectionColumn).toStdString(), rows[i].direction);
        EXPECT_EQ(monitor.CellText(row, BusMonitorWindow::BytesColumn).toStdString(), rows[i].bytes);
        EXPECT_EQ(monitor.CellText(row, BusMonitorWindow::OutcomeColumn).toStdString(), rows[i].outcome);
    }
    // The bytes outside a reply: 3 of noise, 2 extra, and the whole discarded late reply.
    const std::size_t outside = noise.size() + extra.size() + good.size();
    EXPECT_EQ(monitor.CountsText().toStdString(), "Exchanges: 4    failed: 2 (no reply 1, unexpected reply 1)    "
                                                  "bytes discarded: " + std::to_string(outside));
}
