/*
 * Paints each cell from a QStaticText kept in a QCache keyed by frame sequence and column. paint
 * picks the colour group from the option's state, fills the highlight when the cell is selected,
 * and asks Text for the laid-out string. Text reuses a cached cell whose width still matches;
 * otherwise it elides and prepares the text again. The model must give SequenceRole for every
 * index.
 */
#include "app/monitor/FrameCellDelegate.h"

#include <QApplication>
#include <QPainter>

namespace {
// Rows in sight several times over, so that scrolling back and forth finds them laid out.
constexpr int CachedRows = 512;
} // namespace

FrameCellDelegate::FrameCellDelegate(int columns, QObject* parent)
    : QStyledItemDelegate(parent), columns_(columns), cells_(CachedRows * columns)
{
}

void FrameCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    // The same margin the standard delegate leaves beside an item's text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
    // Disabled wins over active; an enabled cell in a window without focus uses the inactive
    // group.
    const QPalette::ColorGroup group =
        !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (option.state & QStyle::State_Active) ? QPalette::Active
                                                 : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    const QStaticText& text = Text(option, index, area.width());
    const double top = area.top() + (area.height() - text.size().height()) / 2;
    painter->drawStaticText(QPointF(area.left(), top), text);
}

const QStaticText& FrameCellDelegate::Text(const QStyleOptionViewItem& option, const QModelIndex& index,
                                          int textWidth) const
{
    // Unique for each cell while the column is below columns_: sequence 7 and column 3 of 5 give
    // key 38.
    const quint64 key =
        index.data(SequenceRole).toULongLong() * static_cast<quint64>(columns_) + static_cast<quint64>(index.column());
    if (Cell* cell = cells_.object(key); cell && cell->width == textWidth)
        return cell->text;
    auto* cell = new Cell;
    cell->width = textWidth;
    cell->text.setTextFormat(Qt::PlainText);
    cell->text.setText(option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
    cell->text.prepare(QTransform(), option.font);
    // The cache owns the cell from here and may delete the least recently used cells to make room.
    cells_.insert(key, cell);
    return cell->text;
}
