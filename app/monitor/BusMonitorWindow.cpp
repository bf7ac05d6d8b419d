/*
 * Shows the session's frame log as a table. FrameTableModel copies frames out of the FrameLog into
 * its own rows, ErrorRowFilter sits between it and the view, and FrameCellDelegate paints the
 * cells. LogChanged only starts a single-shot timer, so Refresh syncs the model at most once per
 * RefreshInterval, and it does nothing while Pause is checked. Refresh raises refreshing_ so that
 * the scroll bar's own moves during a sync leave following_ unchanged. Selecting a row fills the
 * fields pane. Copy, Save and the row accessors read through the filter and map its rows back to
 * the model's.
 */
#include "app/monitor/BusMonitorWindow.h"

#include "app/StatusLine.h"
#include "app/monitor/FrameCellDelegate.h"
#include "core/monitor/ExchangeRows.h"
#include "core/monitor/FrameFields.h"
#include "core/monitor/MonitorText.h"
#include "modbus/ModbusProtocol.h"
#include "platform/IsoTime.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <deque>

namespace {
using Column = BusMonitorWindow::Column;
// Indexed by the Column enum, so the titles must stay in its order.
constexpr std::array<const char*, BusMonitorWindow::ColumnCount> ColumnTitles{"Time", "Direction", "Response (ms)",
                                                                             "Bytes", "Outcome"};
constexpr int InitialHeight = 640;
// The fields pane is at least this many text lines high.
constexpr int FieldsLines = 12;
// The role under which the model tells whether a row belongs to a failed exchange (a bool).
constexpr int FailedRole = FrameCellDelegate::SequenceRole + 1;
// Each column as wide as its widest text: the bytes of a measurement reply, the longest frame
// a measuring session shows, whole.
const std::array<QString, BusMonitorWindow::ColumnCount> WidestTexts{
    QStringLiteral("0000-00-00T00:00:00.000Z"), QStringLiteral("TX"), QStringLiteral("0000.0"),
    QString(3 * modbus::ReadReplyLength(modbus::MeasurementRegisterCount) - 1, QLatin1Char('0')),
    QStringLiteral("unexpected reply")};

// Joins with newlines and puts none after the last line; an empty list gives an empty text.
QString Lines(const std::vector<std::string>& lines)
{
    QStringList text;
    for (const std::string& line : lines)
        text << QString::fromStdString(line);
    return text.join(QLatin1Char('\n'));
}
} // namespace

// The frames shown, copied from the session's log as they come: a paused table keeps its rows
// even when the log has moved on past them.
class FrameTableModel : public QAbstractTableModel {
public:
    // Starts at the oldest frame the log still holds, so a window opened mid-session shows what
    // the log kept.
    explicit FrameTableModel(const FrameLog& log, QObject* parent) : QAbstractTableModel(parent), log_(log)
    {
        next_ = log_.First();
        Sync();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat table: only the invisible root has rows.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : BusMonitorWindow::ColumnCount;
    }

    // Answers three roles: SequenceRole for the delegate's cache key, FailedRole for the filter,
    // and the display text; any other role gets an empty QVariant.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const MonitorRow& row = Row(index.row());
        if (role == FrameCellDelegate::SequenceRole)
            return QVariant::fromValue<quint64>(row.sequence);
        if (role == FailedRole)
            return row.failed;
        if (role != Qt::DisplayRole)
            return {};
        const TracedFrame& frame = row.frame;
        switch (index.column()) {
        case BusMonitorWindow::TimeColumn: return QString::fromStdString(FormatIsoTimestamp(frame.wall));
        case BusMonitorWindow::DirectionColumn: return QString::fromLatin1(MonitorDirection(frame));
        case BusMonitorWindow::ResponseColumn:
            // A row whose responseMs is empty shows an empty cell.
            return row.responseMs ? QString::fromStdString(ResponseTimeText(*row.responseMs)) : QString();
        case BusMonitorWindow::BytesColumn: return QString::fromStdString(FrameHex(frame.bytes));
        case BusMonitorWindow::OutcomeColumn: return QString::fromStdString(FrameOutcome(frame));
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Titles only horizontal display headers within the five columns; everything else goes to
        // the base class.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < BusMonitorWindow::ColumnCount)
            return QString::fromLatin1(ColumnTitles[static_cast<std::size_t>(section)]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    // Takes the frames the log gained since the last look; keeps the newest DefaultCapacity.
    void Sync()
    {
        // A paused table can fall behind the log, and frames the log already let go are skipped.
        // For example, with next_ 100, First 150 and End 180, rows for 150 to 179 are appended.
        const uint64_t from = std::max(next_, log_.First());
        std::vector<int> failedEarlier;   // requests taken before, whose reply failed now
        if (from < log_.End()) {
            const int first = rowCount();
            // Announces all the new rows at once, after the current last one: End - from rows.
            beginInsertRows({}, first, first + static_cast<int>(log_.End() - from) - 1);
            for (uint64_t s = from; s < log_.End(); ++s) {
                // exchanges_ builds each row from the frame and its number, and it is given them
                // in rising order.
                rows_.push_back(exchanges_.Take(s, log_.At(s)));
                const MonitorRow& row = rows_.back();
                // A failed row that names a request still held marks that request's row failed
                // too, so "Errors only" shows both halves of the exchange.
                const std::optional<int> request = row.failed ? RowOf(row.requestSequence) : std::nullopt;
                if (request) {
                    rows_[static_cast<std::size_t>(*request)].failed = true;
                    // Rows inserted in this call reach the view with endInsertRows; only older
                    // rows need a dataChanged.
                    if (*request < first)
                        failedEarlier.push_back(*request);
                }
            }
            endInsertRows();
        }
        // Moves past everything read, even when nothing was new.
        next_ = log_.End();
        // Emitted before the trim below, while the remembered row numbers still point at the same
        // rows.
        for (int row : failedEarlier)
            emit dataChanged(index(row, 0), index(row, BusMonitorWindow::ColumnCount - 1), {FailedRole});
        // Keeps at most FrameLog::DefaultCapacity rows and drops the oldest from the front: with
        // the table full and 30 new rows, the first 30 go.
        const std::size_t excess = rows_.size() > FrameLog::DefaultCapacity ? rows_.size() - FrameLog::DefaultCapacity : 0;
        if (excess > 0) {
            beginRemoveRows({}, 0, static_cast<int>(excess) - 1);
            rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(excess));
            endRemoveRows();
        }
    }

    // Drops every row and the exchange counts. next_ moves to the log's End, so the next Sync
    // takes only frames that come later.
    void Clear()
    {
        beginResetModel();
        rows_.clear();
        exchanges_.Clear();
        next_ = log_.End();
        endResetModel();
    }

    // Takes a source-model row, not a row of the filter.
    const MonitorRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    const ExchangeRows& Exchanges() const { return exchanges_; }

private:
    // The row holding the frame numbered `sequence`, if it is still held. The rows' numbers
    // rise, with holes where the log let frames go while the table was paused.
    std::optional<int> RowOf(std::optional<uint64_t> sequence) const
    {
        // No number to look for means no row.
        if (!sequence)
            return std::nullopt;
        // Binary search on the rising numbers. A hole at the number lands on a different row,
        // hence the equality check below.
        const auto row = std::lower_bound(rows_.begin(), rows_.end(), *sequence,
                                          [](const MonitorRow& r, uint64_t s) { return r.sequence < s; });
        if (row == rows_.end() || row->sequence != *sequence)
            return std::nullopt;
        return static_cast<int>(row - rows_.begin());
    }

    // Not owned; the window that makes the model holds the same log.
    const FrameLog& log_;
    ExchangeRows exchanges_;
    std::deque<MonitorRow> rows_;
    // The number of the first frame not yet taken.
    uint64_t next_ = 0;
};

// "Errors only": the rows of failed exchanges and bytes outside any.
class ErrorRowFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void SetErrorsOnly(bool errorsOnly)
    {
        errorsOnly_ = errorsOnly;
        // Runs filterAcceptsRow again over every source row.
        invalidateRowsFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        // Reads the model's FailedRole from column 0; with the filter off, every row passes.
        return !errorsOnly_ || sourceModel()->index(row, 0, parent).data(FailedRole).toBool();
    }

private:
    bool errorsOnly_ = false;
};

// counts_ is a read-only status line, so the counts changing at every refresh do not lay the
// window out again.
BusMonitorWindow::BusMonitorWindow(FrameLog& log, QWidget* parent)
    : QWidget(parent, Qt::Window), log_(log), model_(new FrameTableModel(log, this)), filter_(new ErrorRowFilter(this)),
      table_(new QTableView(this)), pause_(new QPushButton(QStringLiteral("Pause"), this)),
      errorsOnly_(new QCheckBox(QStringLiteral("Errors only"), this)),
      counts_(MakeStatusLine(*this, QStringLiteral("Exchanges"))), fields_(new QPlainTextEdit(this)),
      refreshTimer_(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Bus Monitor"));
    filter_->setSourceModel(model_);
    // The view sees only the filter, so every row the view gives is a filter row and needs
    // mapToSource before model_->Row.
    table_->setModel(filter_);
    // Given the column count so that its cache key is unique for each cell; as the table's child
    // it goes with the table.
    table_->setItemDelegate(new FrameCellDelegate(ColumnCount, table_));
    table_->setAccessibleName(QStringLiteral("Frames"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The same fixed-width font serves the table and the fields pane, so hex bytes line up;
    // SizeColumns measures with it.
    table_->setFont(QFont(QStringLiteral("Monospace")));
    table_->verticalHeader()->hide();
    // Rows are one text line and four pixels high.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->horizontalHeader()->setStretchLastSection(true);
    // Checkable: its checked state is what Refresh reads as paused.
    pause_->setCheckable(true);
    pause_->setAccessibleName(QStringLiteral("Pause"));
    errorsOnly_->setAccessibleName(errorsOnly_->text());
    fields_->setReadOnly(true);
    fields_->setAccessibleName(QStringLiteral("Fields of the selected frame"));
    fields_->setFont(table_->font());
    fields_->setPlaceholderText(QStringLiteral("Select a frame to see its fields."));
    // With setChildrenCollapsible(false) below, the splitter cannot shrink the pane under this
    // height.
    fields_->setMinimumHeight(fields_->fontMetrics().lineSpacing() * FieldsLines);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pause_);
    // Each button calls the member function paired with its caption.
    for (auto [caption, action] : {std::pair{"Clear", &BusMonitorWindow::Clear},
                                   std::pair{"Copy", &BusMonitorWindow::Copy},
                                   std::pair{"Save", &BusMonitorWindow::Save}}) {
        auto* button = new QPushButton(QString::fromLatin1(caption), this);
        button->setAccessibleName(button->text());
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
    }
    buttons->addWidget(errorsOnly_);
    buttons->addStretch();
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(table_);
    split->addWidget(fields_);
    // The table takes all extra height.
    split->setStretchFactor(0, 1);
    split->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(counts_);
    layout->addWidget(split);
    // Called once the layout exists, because SizeColumns reads its contents margins.
    SizeColumns();
    // Resuming takes the frames gathered while paused at once, without waiting for the next
    // LogChanged.
    connect(pause_, &QPushButton::toggled, this, [this](bool paused) {
        if (!paused)
            Refresh();
    });
    // Filtering changes the rows; a table that was following jumps back to the newest.
    connect(errorsOnly_, &QCheckBox::toggled, this, [this](bool errorsOnly) {
        filter_->SetErrorsOnly(errorsOnly);
        if (following_)
            table_->scrollToBottom();
    });
    // Any change of the current row, by mouse or keyboard, fills the fields pane again.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &BusMonitorWindow::ShowFields);
    // The table follows the newest frames until the user scrolls away from the bottom, and
    // again once back there; a window made smaller keeps following.
    QScrollBar* bar = table_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // The scroll bar moves during Refresh (rows inserted or trimmed, scrollToBottom) are
        // ignored, so they cannot end following.
        if (!refreshing_)
            following_ = value == bar->maximum();
    });
    // Single-shot and started only when idle, so a burst of frames yields one Refresh after
    // RefreshInterval, not one per frame.
    refreshTimer_->setSingleShot(true);
    refreshTimer_->setInterval(RefreshInterval);
    connect(refreshTimer_, &QTimer::timeout, this, &BusMonitorWindow::Refresh);
    // Shows the rows the model took from the log when it was built, with the newest in sight.
    ShowStatus(*counts_, CountsText());
    table_->scrollToBottom();
}

void BusMonitorWindow::SizeColumns()
{
    // Measures with the table's font, the one the delegate draws with.
    const QFontMetrics metrics(table_->font());
    // The delegate's margins on both sides, and a character to spare.
    const int padding = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 1) +
                        metrics.averageCharWidth();
    int width = 0;
    for (int column = 0; column < ColumnCount; ++column) {
        const int fit = metrics.horizontalAdvance(WidestTexts[static_cast<std::size_t>(column)]) + padding;
        // A column is never narrower than its header title needs.
        table_->setColumnWidth(column, std::max(fit, table_->horizontalHeader()->sectionSizeHint(column)));
        width += table_->columnWidth(column);
    }
    const QMargins margins = layout()->contentsMargins();
    // Adds the vertical scroll bar, the table's frame on both sides and the layout's side margins
    // to the columns' widths.
    width += table_->verticalScrollBar()->sizeHint().width() + 2 * table_->frameWidth() + margins.left() +
             margins.right();
    resize(width, InitialHeight);
}

void BusMonitorWindow::LogChanged()
{
    // A running timer is left alone, so the wait counts from the first change and the table lags
    // by at most RefreshInterval.
    if (!refreshTimer_->isActive())
        refreshTimer_->start();
}

void BusMonitorWindow::Refresh()
{
    // Stopped so that a direct call (the benchmark, Resume) leaves no second refresh due.
    refreshTimer_->stop();
    // While paused the log keeps gathering frames; unchecking Pause calls Refresh to take them.
    if (pause_->isChecked())
        return;
    // Raised around the sync so that the scroll bar's handler leaves following_ as it was.
    refreshing_ = true;
    model_->Sync();
    ShowStatus(*counts_, CountsText());
    if (following_)
        table_->scrollToBottom();
    refreshing_ = false;
}

int BusMonitorWindow::RowCount() const
{
    return filter_->rowCount();
}

QString BusMonitorWindow::RowText(int row) const
{
    // Maps the filter row to the model row, since Row takes source numbers.
    const int source = filter_->mapToSource(filter_->index(row, 0)).row();
    return QString::fromStdString(FormatTraceLine(model_->Row(source).frame));
}

QString BusMonitorWindow::CellText(int row, Column column) const
{
    // Reads through the filter and gives the DisplayRole text the delegate paints, before eliding.
    return filter_->index(row, column).data().toString();
}

QString BusMonitorWindow::CountsText() const
{
    return QString::fromStdString(model_->Exchanges().CountsText());
}

QString BusMonitorWindow::FieldsText() const
{
    return fields_->toPlainText();
}

void BusMonitorWindow::ShowFields()
{
    // The current index is a filter index. An invalid one (no current row, or the rows cleared)
    // empties the pane, which then shows its placeholder.
    const QModelIndex current = filter_->mapToSource(table_->selectionModel()->currentIndex());
    if (!current.isValid()) {
        fields_->clear();
        return;
    }
    const MonitorRow& row = model_->Row(current.row());
    const bool request = RowKindOf(row.frame) == RowKind::Request;
    // A request is decoded from its bytes alone; a reply is decoded with row.request passed along.
    fields_->setPlainText(Lines(request ? RequestFields(row.frame.bytes) : ReplyFields(row.frame.bytes, row.request)));
}

void BusMonitorWindow::Clear()
{
    // The log is cleared first; the model then sets next_ to the cleared log's End, so no old
    // frame comes back at the next Sync.
    log_.Clear();
    model_->Clear();
    ShowStatus(*counts_, CountsText());
}

void BusMonitorWindow::Copy()
{
    // selectedRows gives filter indices in the order they were selected; sorting puts them in
    // table order. Every line ends with a newline, the last one too.
    QModelIndexList rows = table_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end());
    QString text;
    for (const QModelIndex& index : rows)
        text += RowText(index.row()) + QLatin1Char('\n');
    QApplication::clipboard()->setText(text);
}

// Writes the rows the filter shows, in table order, as the same trace lines Copy makes.
void BusMonitorWindow::Save()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Frames"),
                                                      QStringLiteral("frames.txt"),
                                                      QStringLiteral("Text files (*.txt)"));
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing file as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        for (int row = 0; row < RowCount(); ++row)
            file.write((RowText(row) + QLatin1Char('\n')).toUtf8());
        if (file.commit())
            return;
    }
    // Reached when opening or committing failed, and errorString says which; a cancelled dialog
    // returned earlier.
    QMessageBox::warning(this, QCoreApplication::applicationName(),
                         QStringLiteral("Cannot save the frames to %1: %2").arg(path, file.errorString()));
}
