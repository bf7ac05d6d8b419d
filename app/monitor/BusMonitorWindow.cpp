#include "app/monitor/BusMonitorWindow.h"

#include "app/monitor/FrameCellDelegate.h"
#include "core/monitor/MonitorText.h"
#include "modbus/ModbusProtocol.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
enum Column { TimeColumn, DirectionColumn, BytesColumn, OutcomeColumn, ColumnCount };
constexpr std::array<const char*, ColumnCount> ColumnTitles{"Time", "Direction", "Bytes", "Outcome"};
constexpr int InitialHeight = 480;
// Each column as wide as its widest text: the bytes of a measurement reply, the longest frame
// a measuring session shows, whole.
const std::array<QString, ColumnCount> WidestTexts{
    QStringLiteral("00:00:00.000"), QStringLiteral("TX"),
    QString(3 * modbus::ReadReplyLength(modbus::MeasurementRegisterCount) - 1, QLatin1Char('0')),
    QStringLiteral("unexpected reply")};
} // namespace

// The frames shown, copied from the session's log as they come: a paused table keeps its rows
// even when the log has moved on past them.
class FrameTableModel : public QAbstractTableModel {
public:
    explicit FrameTableModel(const FrameLog& log, QObject* parent) : QAbstractTableModel(parent), log_(log)
    {
        next_ = log_.First();
        Sync();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const Row& row = rows_[static_cast<std::size_t>(index.row())];
        if (role == FrameCellDelegate::SequenceRole)
            return QVariant::fromValue<quint64>(row.sequence);
        if (role != Qt::DisplayRole)
            return {};
        const TracedFrame& frame = row.frame;
        switch (index.column()) {
        case TimeColumn: return QString::fromStdString(MonitorTime(frame));
        case DirectionColumn: return QString::fromLatin1(MonitorDirection(frame));
        case BytesColumn: return QString::fromStdString(FrameHex(frame.bytes));
        case OutcomeColumn: return QString::fromStdString(FrameOutcome(frame));
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
            return QString::fromLatin1(ColumnTitles[static_cast<std::size_t>(section)]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    // Takes the frames the log gained since the last look; keeps the newest DefaultCapacity.
    void Sync()
    {
        const uint64_t from = std::max(next_, log_.First());
        if (from < log_.End()) {
            const int first = rowCount();
            beginInsertRows({}, first, first + static_cast<int>(log_.End() - from) - 1);
            for (uint64_t s = from; s < log_.End(); ++s)
                rows_.push_back(Row{s, log_.At(s)});
            endInsertRows();
        }
        next_ = log_.End();
        const std::size_t excess = rows_.size() > FrameLog::DefaultCapacity ? rows_.size() - FrameLog::DefaultCapacity : 0;
        if (excess > 0) {
            beginRemoveRows({}, 0, static_cast<int>(excess) - 1);
            rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(excess));
            endRemoveRows();
        }
    }

    void Clear()
    {
        beginResetModel();
        rows_.clear();
        next_ = log_.End();
        endResetModel();
    }

    const TracedFrame& Frame(int row) const { return rows_[static_cast<std::size_t>(row)].frame; }

private:
    struct Row {
        uint64_t sequence;   // the log's number for the frame
        TracedFrame frame;
    };

    const FrameLog& log_;
    std::deque<Row> rows_;
    uint64_t next_ = 0;
};

BusMonitorWindow::BusMonitorWindow(FrameLog& log, QWidget* parent)
    : QWidget(parent, Qt::Window), log_(log), model_(new FrameTableModel(log, this)),
      table_(new QTableView(this)), pause_(new QPushButton(QStringLiteral("Pause"), this)),
      refreshTimer_(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Bus Monitor"));
    table_->setModel(model_);
    table_->setItemDelegate(new FrameCellDelegate(ColumnCount, table_));
    table_->setAccessibleName(QStringLiteral("Frames"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setFont(QFont(QStringLiteral("Monospace")));
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->horizontalHeader()->setStretchLastSection(true);
    pause_->setCheckable(true);
    pause_->setAccessibleName(QStringLiteral("Pause"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pause_);
    for (auto [caption, action] : {std::pair{"Clear", &BusMonitorWindow::Clear},
                                   std::pair{"Copy", &BusMonitorWindow::Copy},
                                   std::pair{"Save", &BusMonitorWindow::Save}}) {
        auto* button = new QPushButton(QString::fromLatin1(caption), this);
        button->setAccessibleName(button->text());
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(table_);
    SizeColumns();
    connect(pause_, &QPushButton::toggled, this, [this](bool paused) {
        if (!paused)
            Refresh();
    });
    // The table follows the newest frames until the user scrolls away from the bottom, and
    // again once back there; a window made smaller keeps following.
    QScrollBar* bar = table_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (!refreshing_)
            following_ = value == bar->maximum();
    });
    refreshTimer_->setSingleShot(true);
    refreshTimer_->setInterval(RefreshInterval);
    connect(refreshTimer_, &QTimer::timeout, this, &BusMonitorWindow::Refresh);
    table_->scrollToBottom();
}

void BusMonitorWindow::SizeColumns()
{
    const QFontMetrics metrics(table_->font());
    // The delegate's margins on both sides, and a character to spare.
    const int padding = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 1) +
                        metrics.averageCharWidth();
    int width = 0;
    for (int column = 0; column < ColumnCount; ++column) {
        const int fit = metrics.horizontalAdvance(WidestTexts[static_cast<std::size_t>(column)]) + padding;
        table_->setColumnWidth(column, std::max(fit, table_->horizontalHeader()->sectionSizeHint(column)));
        width += table_->columnWidth(column);
    }
    const QMargins margins = layout()->contentsMargins();
    width += table_->verticalScrollBar()->sizeHint().width() + 2 * table_->frameWidth() + margins.left() +
             margins.right();
    resize(width, InitialHeight);
}

void BusMonitorWindow::LogChanged()
{
    if (!refreshTimer_->isActive())
        refreshTimer_->start();
}

void BusMonitorWindow::Refresh()
{
    refreshTimer_->stop();
    if (pause_->isChecked())
        return;
    refreshing_ = true;
    model_->Sync();
    if (following_)
        table_->scrollToBottom();
    refreshing_ = false;
}

int BusMonitorWindow::RowCount() const
{
    return model_->rowCount();
}

QString BusMonitorWindow::RowText(int row) const
{
    return QString::fromStdString(MonitorLine(model_->Frame(row)));
}

void BusMonitorWindow::Clear()
{
    log_.Clear();
    model_->Clear();
}

void BusMonitorWindow::Copy()
{
    QModelIndexList rows = table_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end());
    QString text;
    for (const QModelIndex& index : rows)
        text += RowText(index.row()) + QLatin1Char('\n');
    QApplication::clipboard()->setText(text);
}

void BusMonitorWindow::Save()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Frames"),
                                                      QStringLiteral("frames.txt"),
                                                      QStringLiteral("Text files (*.txt)"));
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        for (int row = 0; row < RowCount(); ++row)
            file.write((RowText(row) + QLatin1Char('\n')).toUtf8());
        if (file.commit())
            return;
    }
    QMessageBox::warning(this, QCoreApplication::applicationName(),
                         QStringLiteral("Cannot save the frames to %1: %2").arg(path, file.errorString()));
}
