/*
 * Shows a table whose rows all share one fixed height, so every row's position is computed from
 * its number instead of being stored. The vertical scroll bar's value is the first row shown,
 * counted in rows, not pixels, and updateGeometries sets its range from the model's row count.
 * rowAt, visualRect, visualRegionForSelection and paintEvent all convert between rows and viewport
 * pixels by multiplying or dividing by m_rowHeight, starting from that value. Columns come from a
 * horizontal QHeaderView whose offset follows the horizontal scroll bar in pixels, and painting
 * visits only the cells that cross the update rectangle.
 */
#include "ui/uniform_rows_view.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace ui {

UniformRowsView::UniformRowsView(QWidget* parent)
    : QAbstractItemView(parent), m_header(new QHeaderView(Qt::Horizontal, this)),
      m_rowHeight(fontMetrics().height() + 6) {
    setSelectionBehavior(SelectRows);
    setHorizontalScrollMode(ScrollPerPixel);
    // Matches the vertical scroll bar counting rows, which firstShownRow and scrollContentsBy rely
    // on.
    setVerticalScrollMode(ScrollPerItem);
    m_header->setSectionsClickable(false);
    m_header->setHighlightSections(false);
    // A column resize moves every cell to its right, so the scroll range is recomputed and the
    // whole viewport repainted.
    connect(m_header, &QHeaderView::sectionResized, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    connect(m_header, &QHeaderView::sectionCountChanged, this, [this] { updateGeometries(); });
}

void UniformRowsView::setModel(QAbstractItemModel* model) {
    QAbstractItemView::setModel(model);
    // The header takes its columns from the same model, and updateGeometries then sizes both
    // scroll bars for the new contents.
    m_header->setModel(model);
    updateGeometries();
}

int UniformRowsView::rowCount() const {
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int UniformRowsView::firstShownRow() const {
    return verticalScrollBar()->value();
}

int UniformRowsView::wholeRowsShown() const {
    // Integer division drops a partly shown last row. A 100 px viewport with 20 px rows gives 5,
    // and a viewport shorter than one row still gives 1, so paging and the scroll range never work
    // with zero.
    return std::max(1, viewport()->height() / m_rowHeight);
}

int UniformRowsView::rowAt(int y) const {
    if (y < 0)
        return -1;
    // qint64 keeps the sum from overflowing near the end of a huge list. For example, first row
    // 1000, y 45 and height 20 give row 1002.
    const qint64 row = firstShownRow() + qint64{y} / m_rowHeight;
    return row < rowCount() ? static_cast<int>(row) : -1;
}

QRect UniformRowsView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.parent() != rootIndex())
        return {};
    // Rows far from the viewport have tops beyond int's range. Clamping to half of int's maximum
    // keeps both the top and the bottom of the rectangle representable while still placing it out
    // of view.
    const qint64 top = qint64{index.row() - firstShownRow()} * m_rowHeight;
    const qint64 limit = std::numeric_limits<int>::max() / 2;
    return {m_header->sectionViewportPosition(index.column()),
            static_cast<int>(std::clamp(top, -limit, limit)), m_header->sectionSize(index.column()),
            m_rowHeight};
}

QModelIndex UniformRowsView::indexAt(const QPoint& point) const {
    const int row = rowAt(point.y());
    // The header maps a viewport x to a column, taking its scroll offset into account, and gives
    // -1 past the last column.
    const int column = m_header->logicalIndexAt(point.x());
    if (row < 0 || column < 0 || !model())
        return {};
    return model()->index(row, column, rootIndex());
}

// Values are rows, and the scroll bar clamps them into its range, so a negative result lands on 0.
// For example, with 10 rows shown and first row 50, EnsureVisible for row 70 sets 61, making row
// 70 the last whole row.
void UniformRowsView::scrollToRow(int row, ScrollHint hint) {
    const int first = firstShownRow();
    const int shown = wholeRowsShown();
    switch (hint) {
    case EnsureVisible:
        if (row < first)
            verticalScrollBar()->setValue(row);
        else if (row >= first + shown)
            verticalScrollBar()->setValue(row - shown + 1);
        break;
    case PositionAtTop:
        verticalScrollBar()->setValue(row);
        break;
    case PositionAtBottom:
        verticalScrollBar()->setValue(row - shown + 1);
        break;
    case PositionAtCenter:
        verticalScrollBar()->setValue(row - shown / 2);
        break;
    }
}

void UniformRowsView::scrollToColumn(int column) {
    // sectionPosition ignores scrolling, so left and right are in the horizontal scroll bar's
    // pixel units. A column wider than the viewport is aligned by its left edge through the min.
    const int left = m_header->sectionPosition(column);
    const int right = left + m_header->sectionSize(column);
    QScrollBar* bar = horizontalScrollBar();
    if (left < bar->value())
        bar->setValue(left);
    else if (right > bar->value() + viewport()->width())
        bar->setValue(std::min(left, right - viewport()->width()));
}

void UniformRowsView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.parent() != rootIndex())
        return;
    scrollToRow(index.row(), hint);
    scrollToColumn(index.column());
}

QModelIndex UniformRowsView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int rows = rowCount();
    const int columns = model() ? model()->columnCount(rootIndex()) : 0;
    // An empty model gives no index, and with no current index any move lands on the first cell.
    if (rows == 0 || columns == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model()->index(0, 0, rootIndex());
    int row = current.row();
    int column = current.column();
    switch (action) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= wholeRowsShown();
        break;
    case MovePageDown:
        row += wholeRowsShown();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MoveLeft:
        --column;
        break;
    case MoveRight:
        ++column;
        break;
    }
    // Clamping stops moves at the edges. For example, PageDown from row 95 of 100 with 10 rows
    // shown gives row 99.
    return model()->index(std::clamp(row, 0, rows - 1), std::clamp(column, 0, columns - 1), rootIndex());
}

int UniformRowsView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int UniformRowsView::verticalOffset() const {
    // The base class wants pixels, and row times height can exceed int in a huge list, so the
    // result is capped.
    return static_cast<int>(
        std::min<qint64>(qint64{firstShownRow()} * m_rowHeight, std::numeric_limits<int>::max()));
}

void UniformRowsView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (!model() || !selectionModel())
        return;
    const QRect area = rect.normalized();
    const int rows = rowCount();
    const int columns = model()->columnCount(rootIndex());
    if (rows == 0 || columns == 0)
        return;
    // A rectangle that starts above the viewport starts at the first shown row. When rowAt gives
    // -1 for the bottom, the selection runs to the last row, and a side outside the columns takes
    // the first or last column.
    const int top = std::max(rowAt(std::max(area.top(), 0)), 0);
    const int bottom = rowAt(area.bottom()) < 0 ? rows - 1 : rowAt(area.bottom());
    const int leftColumn = m_header->logicalIndexAt(area.left());
    const int rightColumn = m_header->logicalIndexAt(area.right());
    const QItemSelection selection(
        model()->index(top, leftColumn < 0 ? 0 : leftColumn, rootIndex()),
        model()->index(bottom, rightColumn < 0 ? columns - 1 : rightColumn, rootIndex()));
    selectionModel()->select(selection, command);
}

QRegion UniformRowsView::visualRegionForSelection(const QItemSelection& selection) const {
    const int first = firstShownRow();
    // last is the row just after the whole rows, so a partly shown bottom row is included.
    const int last = first + wholeRowsShown();
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (range.parent() != rootIndex() || range.bottom() < first || range.top() > last)
            continue;
        const int top = std::max(range.top(), first);
        const int bottom = std::min(range.bottom(), last);
        const int left = m_header->sectionViewportPosition(range.left());
        const int right =
            m_header->sectionViewportPosition(range.right()) + m_header->sectionSize(range.right());
        // For example, with first row 100, a range of rows 98–103 and height 20: top is 100 and
        // bottom 103, giving a rectangle at y 0 that is 80 high.
        region += QRect(left, (top - first) * m_rowHeight, right - left, (bottom - top + 1) * m_rowHeight);
    }
    return region;
}

void UniformRowsView::paintEvent(QPaintEvent* event) {
    if (!model())
        return;
    QPainter painter(viewport());
    const QRect area = event->rect();
    const int first = firstShownRow();
    const int rows = rowCount();
    const int columns = model()->columnCount(rootIndex());
    // Only rows meeting the update rectangle are painted, from the row under its top edge to the
    // row under its bottom edge, but never past the model's last row.
    const int lastShown = std::min<qint64>(rows - 1, first + qint64{area.bottom()} / m_rowHeight);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State baseState = option.state;
    const QColor grid = static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this));
    painter.setPen(grid);
    for (int row = first + std::max(area.top(), 0) / m_rowHeight; row <= lastShown; ++row) {
        const int top = (row - first) * m_rowHeight;
        for (int column = 0; column < columns; ++column) {
            const QRect cell(m_header->sectionViewportPosition(column), top, m_header->sectionSize(column),
                             m_rowHeight);
            if (!cell.intersects(area))
                continue;
            const QModelIndex index = model()->index(row, column, rootIndex());
            option.rect = cell.adjusted(0, 0, -1, -1); // the grid lines take the right and bottom pixel
            // The state is reset for each cell so that the selection and focus flags of the
            // previous cell do not carry over.
            option.state = baseState;
            if (selectionModel() && selectionModel()->isSelected(index))
                option.state |= QStyle::State_Selected;
            if (index == currentIndex() && hasFocus())
                option.state |= QStyle::State_HasFocus;
            itemDelegateForIndex(index)->paint(&painter, option, index);
            painter.drawLine(cell.topRight(), cell.bottomRight());
            painter.drawLine(cell.bottomLeft(), cell.bottomRight());
        }
    }
}

void UniformRowsView::updateGeometries() {
    const int headerHeight = m_header->isHidden() ? 0 : m_header->sizeHint().height();
    // The top viewport margin leaves room for the header, which is then placed just above the
    // viewport and across its width.
    setViewportMargins(0, headerHeight, 0, 0);
    const QRect shown = viewport()->geometry();
    m_header->setGeometry(shown.left(), shown.top() - headerHeight, shown.width(), headerHeight);

    const int rows = rowCount();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setSingleStep(1);
    vertical->setPageStep(wholeRowsShown());
    // The range is in rows and ends where the last row fills the bottom whole row. For example,
    // 1000 rows with 20 shown give 0–980.
    vertical->setRange(0, std::max(0, rows - wholeRowsShown()));

    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setSingleStep(20);
    horizontal->setPageStep(shown.width());
    // The horizontal range is in pixels: the total column length minus the visible width.
    horizontal->setRange(0, std::max(0, m_header->length() - shown.width()));
    // The header's offset is set again because setRange may have clamped the scroll bar's value.
    m_header->setOffset(horizontal->value());
    QAbstractItemView::updateGeometries();
}

void UniformRowsView::scrollContentsBy(int dx, int dy) {
    if (dx != 0)
        m_header->setOffset(horizontalScrollBar()->value());
    // dy arrives in rows, since the scroll bar counts rows, so it is turned into pixels. A move of
    // a whole viewport or more repaints everything instead of scrolling pixels that would all be
    // replaced anyway.
    const qint64 pixels = qint64{dy} * m_rowHeight;
    if (std::abs(pixels) < viewport()->height() && std::abs(dx) < viewport()->width())
        viewport()->scroll(dx, static_cast<int>(pixels));
    else
        viewport()->update();
}

void UniformRowsView::rowsInserted(const QModelIndex& parent, int first, int last) {
    QAbstractItemView::rowsInserted(parent, first, last);
    if (parent != rootIndex())
        return;
    // Nothing to do per row: the scroll range follows the count, and new rows in view are painted.
    updateGeometries();
    // Only rows inserted at or above the last visible row change what is on screen; rows added
    // further down only grow the scroll range.
    if (first <= firstShownRow() + wholeRowsShown())
        viewport()->update();
}

void UniformRowsView::rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) {
    QAbstractItemView::rowsAboutToBeRemoved(parent, first, last);
    if (parent == rootIndex())
        scheduleDelayedItemsLayout(); // the range shrinks once the rows are gone
}

} // namespace ui
