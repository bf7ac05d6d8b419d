#pragma once
// The bus monitor ("Bus Monitor", not modal): every frame any command sent or received, one
// row each (time, direction, bytes in hex, a reply's outcome), the newest at the bottom.
// Pause holds the rows still (frames keep coming into the session's log and show on Resume),
// Clear empties it, Copy puts the selected rows on the clipboard as text, Save writes every row
// to a text file. GUI thread only.
#include "core/monitor/FrameLog.h"

#include <QWidget>

#include <chrono>

class FrameTableModel;
class QPushButton;
class QTableView;
class QTimer;

class BusMonitorWindow : public QWidget {
    Q_OBJECT
public:
    BusMonitorWindow(FrameLog& log, QWidget* parent = nullptr);

    // The log has new frames: the table takes them at its next refresh (RefreshInterval).
    void LogChanged();
    // The table takes the log's new frames at most this often: a person reads no faster, and
    // each refresh repaints every row in sight.
    static constexpr std::chrono::milliseconds RefreshInterval{1000};
    // Takes the log's new frames now; the benchmark times it.
    void Refresh();

    int RowCount() const;
    // One row as Copy and Save write it.
    QString RowText(int row) const;

    void Clear();
    void Copy();
    void Save();

private:
    // Each column as wide as its widest text, the window as wide as the columns.
    void SizeColumns();

    FrameLog& log_;
    FrameTableModel* model_;
    QTableView* table_;
    QPushButton* pause_;
    QTimer* refreshTimer_;
    bool following_ = true;   // the table shows the newest frames
    bool refreshing_ = false;
};
