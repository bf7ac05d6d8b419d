#pragma once
// The bus monitor ("Bus Monitor", not modal): every frame any command sent or received, one
// row each (the wall-clock time as the CSV and the trace write it, direction, a reply's
// response time, bytes in hex, a reply's outcome), the newest at the bottom; the fields of the
// selected frame under the table; the exchanges and the failures by kind above it.
// Pause holds the rows still (frames keep coming into the session's log and show on Resume),
// Clear empties it, Copy puts the selected rows on the clipboard as trace lines, Save writes
// every row shown to a text file, "Errors only" shows the failed exchanges alone.
// GUI thread only.
#include "core/monitor/FrameLog.h"

#include <QWidget>

#include <chrono>

class ErrorRowFilter;
class FrameTableModel;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;

class BusMonitorWindow : public QWidget {
    Q_OBJECT
public:
    enum Column { TimeColumn, DirectionColumn, ResponseColumn, BytesColumn, OutcomeColumn, ColumnCount };

    BusMonitorWindow(FrameLog& log, QWidget* parent = nullptr);

    // The log has new frames: the table takes them at its next refresh (RefreshInterval).
    void LogChanged();
    // The table takes the log's new frames at most this often: a person reads no faster, and
    // each refresh repaints every row in sight.
    static constexpr std::chrono::milliseconds RefreshInterval{1000};
    // Takes the log's new frames now; the benchmark times it.
    void Refresh();

    // The rows shown (all, or the failed exchanges' alone).
    int RowCount() const;
    // One row as Copy and Save write it: the frame's trace line.
    QString RowText(int row) const;
    // A cell as the table shows it.
    QString CellText(int row, Column column) const;
    // "Exchanges: 120    failed: 3 (no reply 2, CRC 1)"
    QString CountsText() const;
    // The fields of the selected frame, one a line.
    QString FieldsText() const;

    void Clear();
    void Copy();
    void Save();

private:
    // Each column as wide as its widest text, the window as wide as the columns.
    void SizeColumns();
    void ShowFields();

    FrameLog& log_;
    FrameTableModel* model_;
    ErrorRowFilter* filter_;
    QTableView* table_;
    QPushButton* pause_;
    QCheckBox* errorsOnly_;
    QLineEdit* counts_;
    QPlainTextEdit* fields_;
    QTimer* refreshTimer_;
    bool following_ = true;   // the table shows the newest frames
    bool refreshing_ = false;
};
