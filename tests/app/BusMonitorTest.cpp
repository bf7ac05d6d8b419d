// The bus monitor over a frame log filled here, headless: the newest 10,000 frames, taken at
// the next refresh (never one repaint a frame), Pause, Clear and Copy.
#include "app/monitor/BusMonitorWindow.h"
#include "core/monitor/MonitorText.h"
#include "modbus/ExchangeResult.h"
#include "tests/support/FindWidget.h"

#include <QApplication>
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
    frame.bytes = {static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n & 0xFF)};
    frame.wall = std::chrono::system_clock::now();
    return frame;
}

std::string HexOf(int n)
{
    return FrameHex(Numbered(n).bytes);
}

class BusMonitor : public ::testing::Test {
protected:
    void SetUp() override
    {
        monitor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&monitor));
    }
    void Add(int from, int to)
    {
        for (int n = from; n < to; ++n) {
            log.Add(Numbered(n));
            monitor.LogChanged();
        }
    }
    std::string Row(int row) const { return monitor.RowText(row).toStdString(); }
    QPushButton* Button(const char* caption) { return FindWidget<QPushButton>(monitor, QString::fromUtf8(caption)); }

    FrameLog log;
    BusMonitorWindow monitor{log};
};
} // namespace

TEST_F(BusMonitor, KeepsTheNewestTenThousandFramesTakenAtTheNextRefresh)
{
    Add(0, 10005);
    EXPECT_EQ(monitor.RowCount(), 0) << "no repaint a frame";
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.RowCount() == 10000; }, 5000));
    EXPECT_NE(Row(0).find(" TX " + HexOf(5)), std::string::npos) << Row(0);
    EXPECT_NE(Row(9999).find(" TX " + HexOf(10004)), std::string::npos) << Row(9999);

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

    Button("Pause")->click();
    Add(3, 5);
    monitor.Refresh();
    EXPECT_EQ(monitor.RowCount(), 3) << "paused";
    Button("Pause")->click();
    EXPECT_EQ(monitor.RowCount(), 5) << "resumed: what came meanwhile at once";

    auto* table = monitor.findChild<QTableView*>();
    table->selectionModel()->select(table->model()->index(1, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->selectionModel()->select(table->model()->index(3, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Button("Copy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), monitor.RowText(1) + "\n" + monitor.RowText(3) + "\n");

    Button("Clear")->click();
    EXPECT_EQ(monitor.RowCount(), 0);
    EXPECT_EQ(log.First(), log.End()) << "the session's log too";
    Add(5, 6);
    monitor.Refresh();
    ASSERT_EQ(monitor.RowCount(), 1);
    EXPECT_NE(Row(0).find(" TX " + HexOf(5)), std::string::npos) << Row(0);
}

TEST_F(BusMonitor, FollowsTheNewestFramesUntilScrolledAwayAlsoWhenMadeSmaller)
{
    QScrollBar* bar = monitor.findChild<QTableView*>()->verticalScrollBar();
    const auto atBottom = [bar] { return bar->value() == bar->maximum(); };
    Add(0, 200);
    monitor.Refresh();
    ASSERT_TRUE(atBottom());

    monitor.resize(monitor.width(), monitor.height() / 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !atBottom(); }, 5000)) << "a smaller table, the same top row";
    Add(200, 202);
    monitor.Refresh();
    EXPECT_TRUE(atBottom()) << "made smaller, it keeps following";

    bar->setValue(0);
    Add(202, 204);
    monitor.Refresh();
    EXPECT_EQ(bar->value(), 0) << "scrolled away, it stays";
    bar->setValue(bar->maximum());
    Add(204, 206);
    monitor.Refresh();
    EXPECT_TRUE(atBottom()) << "back at the bottom, it follows again";
}
