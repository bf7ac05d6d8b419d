#pragma once
// Draws the bus monitor's cells from text laid out once per cell: the table repaints every row
// in sight whenever frames come, and laying the same hex out again each time cost more than all
// the rest of the measuring. A cell's text is known by its frame's sequence number (the model's
// SequenceRole) and its column, and is laid out again only when the column's width changes.
// Plain text in the table's font (which does not change), elided on the right where it does not
// fit, in the selection's colours when selected. GUI thread only.
#include <QCache>
#include <QStaticText>
#include <QStyledItemDelegate>

class FrameCellDelegate : public QStyledItemDelegate {
public:
    // The role under which the model gives a row's frame sequence number (a quint64).
    static constexpr int SequenceRole = Qt::UserRole;

    FrameCellDelegate(int columns, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct Cell {
        QStaticText text;
        int width = 0;
    };
    const QStaticText& Text(const QStyleOptionViewItem& option, const QModelIndex& index, int textWidth) const;

    int columns_;
    mutable QCache<quint64, Cell> cells_;
};
