// vevozi-screenshot: shows the main window measuring COM1, as a user would get there ("Set COM
// Port", "OK", "Start Measure"), and saves a picture of it for the documentation. Given a second
// file, it also opens the Trend and the Bus Monitor from the window's menu when measuring starts
// and, after the same time, saves a picture of the three windows side by side, each under a bar
// with its title; the trend shows the last minute.
// Usage: vevozi-screenshot OUTPUT.png [SECONDS [BESIDE.png]]
//        (COM1 must reach a module or the simulator)
#include "app/CMERIDOXVevoziApp.h"
#include "app/CMERIDOXVevoziDlg.h"
#include "app/monitor/BusMonitorWindow.h"
#include "app/trend/TrendWindow.h"
#include "dialogs/CComSetDlg.h"
#include "platform/StandardDescriptors.h"
#include "tools/common/WhenModal.h"

#include <QAction>
#include <QComboBox>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <cstdlib>
#include <iostream>
#include <vector>

namespace {
constexpr int DefaultSeconds = 3;
constexpr int SettleMs = 1500;           // for the windows to take their new sizes and draw
constexpr int Gap = 16;                  // around and between the windows in the picture
constexpr int TitleBarHeight = 26;
constexpr int MonitorHeight = 430;
const QColor Desktop(0x4a, 0x55, 0x62);
const QColor TitleBar(0x2f, 0x36, 0x3f);
const QColor TitleText(0xf0, 0xf0, 0xf0);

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
    if (argc < 2 || argc > 4) {
        std::cerr << "usage: vevozi-screenshot OUTPUT.png [SECONDS [BESIDE.png]]\n";
        return 2;
    }
    CMERIDOXVevoziApp app(argc, argv);
    const int seconds = argc > 2 ? std::atoi(argv[2]) : DefaultSeconds;
    const char* beside = argc > 3 ? argv[3] : nullptr;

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
                bool saved = Save(window.grab().toImage(), argv[1]);
                if (beside)
                    saved &= Save(Picture(windows), beside);
                status = saved ? EXIT_SUCCESS : EXIT_FAILURE;
                window.OnStartMeasure();   // Exit Measure
                QTimer::singleShot(1500, &app, &QApplication::quit);
            });
        });
    });
    app.exec();
    return status;
}
