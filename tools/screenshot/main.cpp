// vevozi-screenshot: shows the main window measuring COM1, as a user would get there ("Set COM
// Port", "OK", "Start Measure"), and saves a picture of it for the documentation. Given a second
// file, it also opens the Trend and the Bus Monitor from the window's menu when measuring starts
// and, after the same time, saves a picture of the three windows side by side, each under a bar
// with its title; the trend shows the last minute with the pointer over it, the monitor the
// fields of the newest reply. Given a third file, it then turns the desktop's palette dark and
// saves the same picture again.
// Usage: vevozi-screenshot OUTPUT.png [SECONDS [BESIDE.png [BESIDE-DARK.png]]]
//        (COM1 must reach a module or the simulator)
#include "app/CMERIDOXVevoziApp.h"
#include "app/CMERIDOXVevoziDlg.h"
#include "app/monitor/BusMonitorWindow.h"
#include "app/trend/TrendChart.h"
#include "app/trend/TrendWindow.h"
#include "dialogs/CComSetDlg.h"
#include "platform/StandardDescriptors.h"
#include "tools/common/WhenModal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTableView>
#include <QTimer>

#include <cstdlib>
#include <iostream>
#include <vector>

namespace {
constexpr int DefaultSeconds = 3;
constexpr int SettleMs = 1500;           // for the windows to take their new sizes and draw
constexpr int Gap = 16;                  // around and between the windows in the picture
constexpr int TitleBarHeight = 26;
constexpr int MonitorHeight = 560;
const QColor Desktop(0x4a, 0x55, 0x62);
const QColor TitleBar(0x2f, 0x36, 0x3f);
const QColor TitleText(0xf0, 0xf0, 0xf0);

// A dark desktop's palette, as a dark theme gives it.
QPalette DarkPalette()
{
    QPalette dark;
    const QColor window(0x35, 0x37, 0x3b);
    const QColor base(0x23, 0x25, 0x29);
    const QColor text(0xe6, 0xe6, 0xe6);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::ToolTipBase, base);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::PlaceholderText, text.darker(160));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xd6));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, text.darker(200));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, text.darker(200));
    dark.setColor(QPalette::Disabled, QPalette::Text, text.darker(200));
    return dark;
}

// The pointer two thirds across the trend's power chart: the cursor line and its values.
void PointAtTrend(TrendWindow& trend)
{
    TrendChart& chart = trend.Chart(Quantity::Power);
    const QRectF plot = chart.PlotArea();
    const QPointF at(plot.left() + plot.width() * 2 / 3, plot.center().y());
    QMouseEvent move(QEvent::MouseMove, at, chart.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&chart, &move);
}

// The monitor's newest reply selected: its fields under the table.
void SelectNewestReply(BusMonitorWindow& monitor)
{
    auto* table = monitor.findChild<QTableView*>();
    for (int row = monitor.RowCount() - 1; row >= 0; --row) {
        if (monitor.CellText(row, BusMonitorWindow::DirectionColumn) == QStringLiteral("RX")) {
            table->setCurrentIndex(table->model()->index(row, 0));
            return;
        }
    }
}

// "Trend…" and "Bus Monitor…" from the window's menu, as the user picks them.
void OpenBesideWindows(CMERIDOXVevoziDlg& window)
{
    for (QAction* action : window.Tools().Actions()) {
        if (action->text().startsWith(QStringLiteral("Trend")) || action->text().startsWith(QStringLiteral("Bus Monitor")))
            action->trigger();
    }
}

struct Placed {
    QWidget* window;
    QPoint at;   // the title bar's top left in the picture
};

// The main window with the bus monitor under it on the left, the trend on the right as tall
// as both.
std::vector<Placed> Arrange(CMERIDOXVevoziDlg& window)
{
    QWidget& trend = *window.Tools().Trend();
    QWidget& monitor = *window.Tools().Monitor();
    monitor.resize(monitor.width(), MonitorHeight);
    const int left = std::max(window.width(), monitor.width());
    trend.resize(trend.width(), window.height() + Gap + TitleBarHeight + monitor.height());
    return {{&window, {Gap, Gap}},
            {&monitor, {Gap, Gap + TitleBarHeight + window.height() + Gap}},
            {&trend, {Gap + left + Gap, Gap}}};
}

QImage Picture(const std::vector<Placed>& windows)
{
    QRect area;
    for (const Placed& p : windows)
        area |= QRect(p.at, p.window->size() + QSize(0, TitleBarHeight));
    QImage picture(area.bottomRight().x() + Gap + 1, area.bottomRight().y() + Gap + 1, QImage::Format_RGB32);
    picture.fill(Desktop);
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    for (const Placed& p : windows) {
        const QRect bar(p.at, QSize(p.window->width(), TitleBarHeight));
        painter.fillRect(bar, TitleBar);
        painter.setPen(TitleText);
        painter.drawText(bar.adjusted(10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, p.window->windowTitle());
        painter.drawPixmap(p.at + QPoint(0, TitleBarHeight), p.window->grab());
    }
    return picture;
}

bool Save(const QImage& image, const char* path)
{
    if (image.save(QString::fromLocal8Bit(path)))
        return true;
    std::cerr << "vevozi-screenshot: cannot write " << path << '\n';
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    // Before anything is opened, so that no port or file becomes stdout or stderr.
    if (!OpenStandardDescriptors())
        return EXIT_FAILURE;
    if (argc < 2 || argc > 5) {
        std::cerr << "usage: vevozi-screenshot OUTPUT.png [SECONDS [BESIDE.png [BESIDE-DARK.png]]]\n";
        return 2;
    }
    CMERIDOXVevoziApp app(argc, argv);
    const int seconds = argc > 2 ? std::atoi(argv[2]) : DefaultSeconds;
    const char* beside = argc > 3 ? argv[3] : nullptr;
    const char* besideDark = argc > 4 ? argv[4] : nullptr;

    CMERIDOXVevoziDlg window;
    window.show();
    int status = EXIT_FAILURE;
    QTimer::singleShot(0, &window, [&] {
        // OK in the COM dialog; COM1 is what it opens on.
        WhenModal<CComSetDlg>([](CComSetDlg& dialog) { dialog.accept(); });
        window.OnSetComPort();
        window.OnStartMeasure();
        if (beside)
            OpenBesideWindows(window);
        QTimer::singleShot(seconds * 1000, &window, [&] {
            std::vector<Placed> windows;
            if (beside) {
                windows = Arrange(window);
                window.Tools().Trend()->findChild<QComboBox*>()->setCurrentText(QStringLiteral("1 min"));
            }
            QTimer::singleShot(SettleMs, &window, [&, windows] {
                if (beside) {
                    PointAtTrend(*window.Tools().Trend());
                    SelectNewestReply(*window.Tools().Monitor());
                }
                bool saved = Save(window.grab().toImage(), argv[1]);
                if (beside)
                    saved &= Save(Picture(windows), beside);
                status = saved ? EXIT_SUCCESS : EXIT_FAILURE;
                const auto finish = [&] {
                    window.OnStartMeasure();   // Exit Measure
                    QTimer::singleShot(1500, &app, &QApplication::quit);
                };
                if (!besideDark) {
                    finish();
                    return;
                }
                QApplication::setPalette(DarkPalette());
                QTimer::singleShot(SettleMs, &window, [&, windows, finish] {
                    PointAtTrend(*window.Tools().Trend());
                    if (!Save(Picture(windows), besideDark))
                        status = EXIT_FAILURE;
                    finish();
                });
            });
        });
    });
    app.exec();
    return status;
}
